// Text files read line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/messages.h"
#include "kernel/textio.h"
#include "test_support.h"

namespace {

std::vector<std::string> read_all(const std::string& content) {
  kernel::text_file f;
  f.open(test_support::write_temp_file(content));
  std::vector<std::string> lines;
  kernel::line l;
  while (!f.at_end()) {
    f.read_line(l);
    lines.emplace_back(l.view());
  }
  f.close();
  return lines;
}

using lines = std::vector<std::string>;

TEST(TextFile, LineEndsAndEdges) {
  const std::string long_line(200, 'a');
  const struct {
    const char* name;
    std::string content;
    lines expected;
  } cases[] = {
      {"empty file", "", {}},
      {"lf", "a\nbc\n", {"a", "bc"}},
      {"cr lf", "a\r\nbc\r\n", {"a", "bc"}},
      {"lone cr", "a\rbc\r", {"a", "bc"}},
      {"cr inside a line splits it", "ab\rcd\n", {"ab", "cd"}},
      {"lf cr is two line ends", "a\n\rb", {"a", "", "b"}},
      {"last line without line end", "a\nlast", {"a", "last"}},
      {"empty lines", "\n\n\r\n\r", {"", "", "", ""}},
      {"line longer than 128", long_line + "\nx", {long_line, "x"}},
      {"nul and high bytes are characters",
       std::string("a\0b\xa0\xff\n", 6),
       {std::string("a\0b\xa0\xff", 5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.content), c.expected);
  }
  test_support::remove_temp_files();
}

TEST(TextFile, LinesAcrossTheReadBuffer) {
  // A line of several megabytes, and a CR LF split across the buffer boundary.
  const std::string big(5 << 20, 'x');
  EXPECT_EQ(read_all(big + "\r\nend"), (lines{big, "end"}));
  for (std::size_t at : {65535u, 65536u, 65537u}) {
    SCOPED_TRACE(at);
    const std::string head(at - 1, 'y');
    EXPECT_EQ(read_all(head + "\r\nz"), (lines{head, "z"}));
    EXPECT_EQ(read_all(head + "\rz"), (lines{head, "z"}));
  }
  test_support::remove_temp_files();
}

// The lines of content as LF, CR LF and a lone CR end them, split one byte at a time.
lines split_plainly(const std::string& content) {
  lines result;
  std::string current;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c != '\n' && c != '\r') {
      current += c;
      continue;
    }
    result.push_back(current);
    current.clear();
    if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
  }
  if (!current.empty()) result.push_back(current);
  return result;
}

// Text of exactly size bytes whose last line has no line end yet: one line, or lines of 99
// characters and a last one of 1 to 100.
std::string text_of(std::size_t size, bool one_line) {
  if (one_line) return std::string(size, 'y');
  std::string text;
  while (text.size() + 100 < size) text += std::string(99, 'a') + '\n';
  return text + std::string(size - text.size(), 'b');
}

// Every line end kind at and around the end of the first and the second buffer load, then an
// empty line of each kind (or none), then one more line: the file gives every line, the empty
// one too, exactly as a plain split does.
TEST(TextFile, EveryLineEndAtAndAroundEachLoadsEnd) {
  const char* const ends[] = {"\n", "\r\n", "\r"};
  const char* const empty_lines[] = {"", "\n", "\r\n", "\r"};
  for (const std::size_t load_end : {std::size_t{65536}, std::size_t{131072}}) {
    for (std::size_t at = load_end - 3; at <= load_end + 2; ++at) {
      for (const bool one_line : {true, false}) {
        for (const char* end : ends) {
          for (const char* empty : empty_lines) {
            // The line end's first byte is at offset at.
            const std::string content = text_of(at, one_line) + end + empty + "last\n";
            SCOPED_TRACE(::testing::Message()
                         << "line end at " << at << (one_line ? " after one line" : "") << ", end "
                         << ::testing::PrintToString(std::string(end)) << ", then "
                         << ::testing::PrintToString(std::string(empty)));
            EXPECT_EQ(read_all(content), split_plainly(content));
          }
        }
      }
    }
  }
  test_support::remove_temp_files();
}

TEST(TextFile, CrLfEndingTheLoadKeepsTheEmptyLineAfterIt) {
  // The CR is the load's last byte but one, its LF the last; the next load starts with an
  // empty line.
  const std::string head(65534, 'y');
  EXPECT_EQ(read_all(head + "\r\n\nlast\n"), (lines{head, "", "last"}));
  EXPECT_EQ(split_plainly(head + "\r\n\nlast\n"), (lines{head, "", "last"}));
  test_support::remove_temp_files();
}

TEST(TextFile, AtEndLooksWithoutTakingAndReopenStartsOver) {
  kernel::text_file f;
  const std::string path = test_support::write_temp_file("one\ntwo");
  f.open(path);
  EXPECT_FALSE(f.at_end());
  EXPECT_FALSE(f.at_end());
  kernel::line l;
  f.read_line(l);
  EXPECT_EQ(l.view(), "one");
  f.close();
  f.close(); // nothing when closed
  f.open(path);
  f.read_line(l);
  EXPECT_EQ(l.view(), "one");
  f.read_line(l);
  EXPECT_EQ(l.view(), "two");
  EXPECT_TRUE(f.at_end());
  test_support::remove_temp_files();
}

TEST(TextFile, PathsThatCannotBeReadAsFilesAreFatal) {
  kernel::text_file f;
  for (const char* path : {"/nonexistent/x", "/tmp", ""}) {
    SCOPED_TRACE(path);
    try {
      f.open(path);
      ADD_FAILURE() << "opened";
    } catch (const kernel::fatal_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("cannot open file \"") + path + "\"");
      EXPECT_TRUE(e.names_process());
    }
    EXPECT_FALSE(f.is_open());
  }
}

TEST(Line, TakesCharactersFromTheFront) {
  kernel::line l;
  l.assign("ab");
  EXPECT_EQ(l.take(), 'a');
  EXPECT_EQ(l.front(), 'b');
  EXPECT_EQ(l.size(), 1u);
  EXPECT_EQ(l.take(), 'b');
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(l.view(), "");
}

TEST(OutputFile, WritesTheLineAndOneLineFeedThenEmptiesIt) {
  test_support::output_capture out;
  kernel::line l;
  l.assign("  hi  ");
  kernel::write_line_output(l);
  kernel::write_line_output(l);
  EXPECT_EQ(out.text(), "  hi  \n\n");
  EXPECT_TRUE(l.empty());
}

} // namespace
