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
