// Lines found in files of many short lines, against a splitter written here, and lines that
// keep their characters when the file's buffer moves on.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kernel/image.h"
#include "kernel/text_file_scan.h"
#include "kernel/textio.h"
#include "test_support.h"

namespace {

using lines = std::vector<std::string>;

// LF, CR LF and a lone CR each end a line; a last line without a line end counts.
lines split_lines(const std::string& text) {
  lines out;
  std::string current;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      out.push_back(current);
      current.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
      open = true;
    }
  }
  if (open) out.push_back(current);
  return out;
}

// The short-line read as the reader takes it, without the word it also gives.
bool read_short_line(kernel::text_file& f, kernel::line& l) {
  std::uint64_t word;
  return kernel::text_file_scan::read_short_line(f, l, word);
}

lines read_all(const std::string& path) {
  kernel::text_file f;
  f.open(path);
  lines out;
  kernel::line l;
  while (!f.at_end()) {
    f.read_line(l);
    out.emplace_back(l.view());
  }
  return out;
}

TEST(LineScan, ShortLinesOfEveryLengthAndLineEndAgreeWithASplitter) {
  // Bytes that differ from LF or CR in one bit, the high bit or not at all, so that a scan
  // that looks at several bytes at once has something to confuse.
  const char alphabet[] = {'a', '\n', '\r', '\x0b', '\x0c', '\x8a', '\x8d', '\0', '\xff', ' '};
  std::uint64_t state = 12345;
  std::string text;
  while (text.size() < 3 * 65536 + 1000) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::size_t length = (state >> 33) % 20;
    for (std::size_t k = 0; k < length; ++k) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const char c = alphabet[(state >> 40) % 10];
      text += c == '\n' || c == '\r' ? 'b' : c;
    }
    const char* ends[] = {"\n", "\r", "\r\n"};
    text += ends[(state >> 50) % 3];
  }
  for (const std::string& tail : {std::string(), std::string("no line end")}) {
    SCOPED_TRACE(tail);
    const std::string content = text + tail;
    const lines expected = split_lines(content);
    const lines got = read_all(test_support::write_temp_file(content));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], expected[i]) << "line " << i;
    }
  }
  test_support::remove_temp_files();
}

TEST(LineScan, TheShortLineFastPathAgreesWithASplitterAcrossBufferLoads) {
  // Short lines of every length from 0 to 9 with every line end, so that some fit the inline
  // read and others, and those at the end of a buffer load, are left to read_line.
  std::uint64_t state = 777;
  std::string text;
  while (text.size() < 3 * 65536 + 500) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::size_t length = (state >> 33) % 10;
    for (std::size_t k = 0; k < length; ++k)
      text += static_cast<char>('a' + (state >> (k + 8)) % 26);
    const char* ends[] = {"\n", "\n", "\n", "\r", "\r\n"};
    text += ends[(state >> 50) % 5];
  }
  const lines expected = split_lines(text);
  kernel::text_file f;
  f.open(test_support::write_temp_file(text));
  lines got;
  std::size_t fast = 0;
  kernel::line l;
  while (!f.at_end()) {
    if (read_short_line(f, l)) {
      ++fast;
    } else {
      f.read_line(l);
    }
    got.emplace_back(l.view());
  }
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "line " << i;
  // Both ways were taken, or the test would not test the fast path.
  EXPECT_GT(fast, got.size() / 3);
  EXPECT_LT(fast, got.size());
  test_support::remove_temp_files();
}

TEST(LineScan, TheShortLineFastPathLeavesEveryOtherLineToReadLine) {
  struct decline_case {
    const char* name;
    std::string text;
    std::string first; // the first line, as read_line gives it
  };
  const std::vector<decline_case> cases = {
      {"a CR, maybe half of a CR LF", "1 0 1\r\n0 0 0\n", "1 0 1"},
      {"eight characters", "1 0 1 01\n0 0 0\n", "1 0 1 01"},
      {"fewer than nine bytes left", "1 0 1\n0\n", "1 0 1"},
      {"no line end", "1 0 1 1 1 1", "1 0 1 1 1 1"},
  };
  for (const decline_case& c : cases) {
    SCOPED_TRACE(c.name);
    kernel::text_file f;
    f.open(test_support::write_temp_file(c.text));
    kernel::line l;
    l.assign("before");
    ASSERT_FALSE(f.at_end());
    EXPECT_FALSE(read_short_line(f, l));
    EXPECT_EQ(l.view(), "before");
    f.read_line(l);
    EXPECT_EQ(l.view(), c.first);
  }
  // A LF with bytes after it in the buffer: taken inline, and the line borrows it whole.
  kernel::text_file f;
  f.open(test_support::write_temp_file("1 0 1\n0 0 0\n"));
  kernel::line l;
  ASSERT_FALSE(f.at_end());
  ASSERT_TRUE(read_short_line(f, l));
  EXPECT_EQ(l.view(), "1 0 1");
  f.read_line(l);
  EXPECT_EQ(l.view(), "0 0 0");
  EXPECT_TRUE(f.at_end());
  test_support::remove_temp_files();
}

TEST(LineScan, ACopyOfALineKeepsItsCharactersWhenTheFileReadsOn) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i) + "\n";
  kernel::text_file f;
  f.open(test_support::write_temp_file(text));
  kernel::line l;
  f.read_line(l);
  const kernel::line first = l;
  kernel::line appended;
  appended = l;
  appended.append("+");
  for (int i = 1; i < 40000; ++i) f.read_line(l);
  EXPECT_EQ(l.view(), "line 39999");
  EXPECT_EQ(first.view(), "line 0");
  EXPECT_EQ(appended.view(), "line 0+");
  test_support::remove_temp_files();
}

TEST(LineScan, ALineKeepsItsCharactersWhenAtEndLoadsTheNextPartOfTheFile) {
  // The reader asks at_end after every line, also after the data line it hands out; a line
  // that ends exactly where a buffer load ends must survive the next load.
  for (std::size_t end : {65534u, 65535u, 65536u, 65537u, 131072u}) {
    for (const char* line_end : {"\n", "\r", "\r\n"}) {
      SCOPED_TRACE(std::to_string(end) + " " +
                   (line_end[1]           ? "crlf"
                    : line_end[0] == '\n' ? "lf"
                                          : "cr"));
      const std::string last = "1 0 1";
      const std::string ends(line_end);
      std::string text(end - last.size() - ends.size() - 1, 'p');
      text += "\n" + last + ends + "9 9 9\n";
      kernel::text_file f;
      f.open(test_support::write_temp_file(text));
      kernel::line l;
      f.read_line(l);
      f.read_line(l);
      ASSERT_EQ(l.view(), last);
      ASSERT_FALSE(f.at_end());
      EXPECT_EQ(l.view(), last);
      f.read_line(l);
      EXPECT_EQ(l.view(), "9 9 9");
    }
  }
  test_support::remove_temp_files();
}

// A line that ends where a buffer load ends, for a line that starts in that load and for a
// long one that started in the load before: its line end is the load's last byte, or a CR
// LF split between the two loads, or ends one byte before or after the load's end.
TEST(LineScan, LineEndsAtTheEndOfABufferLoadAgreeWithASplitter) {
  constexpr std::size_t load = 65536;
  struct end_case {
    const char* name;
    std::size_t line_length; // the line that ends at the load's end
    const char* line_end;
    std::size_t end_at; // where the line end's last byte is, from the file's start
  };
  const end_case cases[] = {
      {"short line, LF last", 5, "\n", load - 1},
      {"short line, CR last", 5, "\r", load - 1},
      {"short line, CR LF split", 5, "\r\n", load},
      {"short line, CR LF last", 5, "\r\n", load - 1},
      {"short line, LF first of the next", 5, "\n", load},
      {"long line, LF last", load + 10, "\n", 2 * load - 1},
      {"long line, CR last", load + 10, "\r", 2 * load - 1},
      {"long line, CR LF split", load + 10, "\r\n", 2 * load},
      {"long line, CR LF last", load + 10, "\r\n", 2 * load - 1},
      {"long line, CR first of the next", load + 10, "\r", 2 * load},
  };
  for (const end_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ends(c.line_end);
    const std::size_t line_start = c.end_at + 1 - ends.size() - c.line_length;
    std::string text(line_start - 1, 'p');
    text += "\n";
    for (std::size_t i = 0; i < c.line_length; ++i) text += static_cast<char>('a' + i % 26);
    text += ends + "9 9 9\r\n\n1 1 1";
    ASSERT_EQ(text.find(ends, line_start) + ends.size() - 1, c.end_at);
    const lines expected = split_lines(text);
    ASSERT_EQ(expected.size(), 5u);
    const lines got = read_all(test_support::write_temp_file(text));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "line " << i;
  }
  test_support::remove_temp_files();
}

TEST(LineScan, AppendingToALineReadFromAFileKeepsWhatWasLeft) {
  kernel::text_file f;
  f.open(test_support::write_temp_file("abc\ndef\n"));
  kernel::line l;
  f.read_line(l);
  l.take();
  l.append("XY");
  EXPECT_EQ(l.view(), "bcXY");
  f.read_line(l);
  EXPECT_EQ(l.view(), "def");
  test_support::remove_temp_files();
}

TEST(IntegerImage, EveryDigitCountAndBothEnds) {
  std::vector<std::int64_t> values = {std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max(), 0};
  std::int64_t p = 1;
  for (int digits = 1; digits <= 18; ++digits, p *= 10) {
    for (std::int64_t v : {p - 1, p, p + 1, 7 * p + 3}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (std::int64_t v : values) {
    SCOPED_TRACE(v);
    char out[24];
    const std::size_t n = kernel::integer_image(v, out);
    EXPECT_EQ(std::string(out, n), std::to_string(v));
    EXPECT_EQ(kernel::integer_image_length(v), n);
  }
}

} // namespace
