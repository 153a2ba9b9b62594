// The test-vector file format as the reader accepts it: lines, skipped lines, fields, values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_fixture.h"

namespace {

using fenlock_test::no_field;
namespace msg = fenlock_test::msg;

using FileReaderFormat = fenlock_test::reader_fixture;

const std::string nbsp = "\xA0";
const std::string bom = "\xEF\xBB\xBF";

struct lines_case {
  const char* name;
  std::string file;
  std::vector<std::string> data_lines; // as next_line leaves them: leading blanks removed
};

// The models' own line splitting: LF, CR LF and a lone CR each end a line. current holds
// each line in turn when finish_line is called; a last line without a line end is left in it.
template <typename Finish>
void for_each_model_line(const std::string& text, std::string& current, Finish finish_line) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      finish_line();
      current.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += text[i];
    }
  }
}

TEST_F(FileReaderFormat, LineEndsAndSkippedLines) {
  const std::vector<lines_case> cases = {
      {"LF", "1 0\n0 1\n", {"1 0", "0 1"}},
      {"CR LF", "1 0\r\n0 1\r\n", {"1 0", "0 1"}},
      {"lone CR", "1 0\r0 1\r", {"1 0", "0 1"}},
      {"mixed line ends", "1 0\r\n0 1\r1 1\n", {"1 0", "0 1", "1 1"}},
      {"CR inside a line splits it", "1 0\r0 1\n", {"1 0", "0 1"}},
      {"last line without line end", "1 0\n0 1", {"1 0", "0 1"}},
      {"only line without line end", "Z", {"Z"}},
      {"empty file", "", {}},
      {"only skipped lines",
       "\n   \n\t\t\n \t \n# comment\n   # indented comment\n\t#tabbed\n#\r\n\r\r\n",
       {}},
      {"skipped lines between data lines", "\n# head\n1 0\n\n  \n\t# c\n0 1\n\n", {"1 0", "0 1"}},
      {"leading blanks are removed, inner ones kept", "  \t1\t 0  \n", {"1\t 0  "}},
      {"comment after fields stays on the line", "1 0 # note\n", {"1 0 # note"}},
      {"no-break space begins a data line", nbsp + "1\n", {nbsp + "1"}},
      {"byte-order mark begins a data line", bom + "1 0\n", {bom + "1 0"}},
      {"other control characters are data", "\f\n\v1\n", {"\f", "\v1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open_text(c.file);
    EXPECT_EQ(data_lines(), c.data_lines);
    EXPECT_EQ(line_text(), no_field); // at the end there is no current line
    EXPECT_FALSE(next());
    EXPECT_EQ(field(), "0");
    reader->close_file();
  }
  EXPECT_TRUE(new_output().empty());
}

TEST_F(FileReaderFormat, LinesOfAnyLength) {
  const std::string long_line(200000, '1');
  open_text("# c\n" + long_line + "\r\n0\n");
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), long_line);
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), "0");
}

// The fields of random short data lines, across several buffer loads, against a model of the
// format written here: the inline paths of next_line and get_field take most of them, the
// general paths the rest, and both must give the same values and leave the same line.
TEST_F(FileReaderFormat, ShortLinesAcrossBufferLoadsAgreeWithAModel) {
  // No 'X' or 'x': a run "0X..." would be a hexadecimal field.
  const char pieces[] = {'0', '1', 'U', 'Z', 'W', 'L', 'H', '-', ' ', ' ', '\t', '#'};
  std::uint64_t state = 4242;
  const auto random = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  std::string text;
  while (text.size() < 2 * 65536 + 700) {
    const std::size_t length = random(9);
    for (std::size_t k = 0; k < length; ++k) text += pieces[random(sizeof pieces)];
    const char* ends[] = {"\n", "\n", "\n", "\r\n", "\r"};
    text += ends[random(5)];
  }
  // The model: a line is skipped when it is empty after its leading blanks or then starts
  // with '#'. A field skips blanks; gives '0' at the end and at a '#', which also drops the
  // line; otherwise takes the run up to a blank or '#' and decodes its first character.
  struct expected_line {
    std::string fields[3];
    std::string rest;
  };
  std::vector<expected_line> expected;
  std::string current;
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto finish_line = [&] {
    std::size_t at = 0;
    while (at < current.size() && is_blank(current[at])) ++at;
    if (at == current.size() || current[at] == '#') return;
    std::string rest = current.substr(at);
    bool dropped = false;
    expected_line e;
    for (std::string& f : e.fields) {
      std::size_t b = 0;
      while (!dropped && b < rest.size() && is_blank(rest[b])) ++b;
      if (dropped || b == rest.size()) {
        f = "0";
        if (!dropped) rest.clear();
      } else if (rest[b] == '#') {
        f = "0";
        dropped = true;
      } else {
        std::size_t n = b;
        while (n < rest.size() && !is_blank(rest[n]) && rest[n] != '#') ++n;
        f = std::string(1, rest[b]);
        rest = rest.substr(n);
      }
    }
    e.rest = dropped ? no_field : rest;
    expected.push_back(e);
  };
  for_each_model_line(text, current, finish_line);
  open_text(text);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("data line " + std::to_string(i));
    ASSERT_TRUE(next());
    for (const std::string& f : expected[i].fields) ASSERT_EQ(field(), f);
    ASSERT_EQ(line_text(), expected[i].rest);
  }
  EXPECT_FALSE(next());
  EXPECT_GT(expected.size(), 15000u);
}

// One get_field into one element from a data line that holds the field alone.
struct one_element_case {
  std::string field;
  std::string value;
  std::vector<std::string> messages;
};

TEST_F(FileReaderFormat, OneElementResults) {
  const std::vector<one_element_case> cases = {
      // A logic-value character alone.
      {"U", "U", {}},
      {"X", "X", {}},
      {"0", "0", {}},
      {"1", "1", {}},
      {"Z", "Z", {}},
      {"W", "W", {}},
      {"L", "L", {}},
      {"H", "H", {}},
      {"-", "-", {}},
      // Any other field that begins with a logic-value character, the prefix alone too.
      {"10", "1", {}},
      {"1x", "1", {}},
      {"0_", "0", {}},
      {"Hz", "H", {}},
      {"0x", "0", {}},
      {"0X", "0", {}},
      // The prefix followed by 0, 1, X or Z, with or without more after it.
      {"0x1", "1", {}},
      {"0X0", "0", {}},
      {"0xX", "X", {}},
      {"0xZ", "Z", {}},
      {"0x1F", "1", {}},
      {"0x0G", "0", {}},
      {"0X1_", "1", {}},
      // The prefix followed by a digit with a high bit set.
      {"0xF", "U", {msg::hread_truncated}},
      {"0x2", "U", {msg::hread_truncated}},
      {"0x9", "U", {msg::hread_truncated}},
      {"0XA", "U", {msg::hread_truncated}},
      {"0xa", "U", {msg::hread_truncated}},
      {"0xf0", "U", {msg::hread_truncated}},
      // The prefix followed by '_'.
      {"0x_", "U", {msg::hread_underscore_first}},
      {"0x_1", "U", {msg::hread_underscore_first}},
      // The prefix followed by any other character.
      {"0xx", "U", {msg::hread_bad("x")}},
      {"0Xz", "U", {msg::hread_bad("z")}},
      {"0xG", "U", {msg::hread_bad("G")}},
      {"0x-", "U", {msg::hread_bad("-")}},
      // A first character that is not a logic-value character.
      {"x", "U", {msg::read_bad("x")}},
      {"z", "U", {msg::read_bad("z")}},
      {"h", "U", {msg::read_bad("h")}},
      {"2", "U", {msg::read_bad("2")}},
      {"u1", "U", {msg::read_bad("u")}},
      // A first character '_'.
      {"_", "U", {msg::read_underscore_first}},
      {"_1", "U", {msg::read_underscore_first}},
      // Leading no-break spaces are skipped; nothing but them is the end of the string.
      {nbsp + "1", "1", {}},
      {nbsp + nbsp + "0x1", "0", {}},
      {"0x" + nbsp + "1", "1", {}},
      {nbsp, "U", {msg::read_end}},
      {nbsp + nbsp + nbsp, "U", {msg::read_end}},
      // No field: '#' where a field would begin.
      {"#1", "0", {}},
      {"# 1", "0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("field \"" + c.field + "\"");
    // A field that begins with '#' cannot begin a data line: put a field before it.
    open_text("0 " + c.field + "\n");
    ASSERT_TRUE(next());
    EXPECT_EQ(field(), "0");
    EXPECT_EQ(field(), c.value);
    EXPECT_EQ(new_messages(), c.messages);
    EXPECT_EQ(field(), "0"); // no field left
    EXPECT_TRUE(new_messages().empty());
    reader->close_file();
  }
}

// Successive get_field calls on one data line.
struct fields_case {
  const char* name;
  std::string line;
  std::vector<std::size_t> widths;
  std::vector<std::string> values;
  std::vector<std::string> messages; // of all the calls, in order
  std::string rest;                  // the current line afterwards, or no_field
};

const std::string ones_64(64, '1');

TEST_F(FileReaderFormat, FieldsOfADataLine) {
  const std::vector<fields_case> cases = {
      {"comment after fields", "1 0 # note", {1, 1, 1, 1}, {"1", "0", "0", "0"}, {}, no_field},
      {"comment right after a field", "1#note", {1, 1}, {"1", "0"}, {}, no_field},
      {"tabs and spaces", "  \t1\t0", {1, 1, 1}, {"1", "0", "0"}, {}, ""},
      {"missing fields", "1", {1, 4, 1}, {"1", "0000", "0"}, {}, ""},
      {"65 characters", ones_64 + "1", {1, 1, 1}, {"1", "1", "0"}, {}, ""},
      {"a split field shifts the later ones",
       std::string(64, 'L') + "H 0 1",
       {1, 1, 1, 1},
       {"L", "H", "0", "1"},
       {},
       ""},
      {"exactly 64 characters", "L" + std::string(63, 'X') + " 1", {1, 1}, {"L", "1"}, {}, ""},
      {"split hexadecimal field",
       "0x" + std::string(62, 'F') + "1",
       {1, 1},
       {"U", "1"},
       {msg::hread_truncated},
       ""},
      {"unused field characters are dropped", "10Z 0x1F", {1, 1}, {"1", "1"}, {}, ""},
      {"the rest stays after a field", "1 0  #c", {1}, {"1"}, {}, " 0  #c"},
      {"a bad field leaves the later ones alone",
       "x 1 0xG H",
       {1, 1, 1, 1},
       {"U", "1", "U", "H"},
       {msg::read_bad("x"), msg::hread_bad("G")},
       ""},
      // Wider values.
      {"0xF into 4", "0xF", {4}, {"1111"}, {}, ""},
      {"0x7 into 3", "0x7", {3}, {"111"}, {}, ""},
      {"0xA5 into 8", "0xA5", {8}, {"10100101"}, {}, ""},
      {"0xF into 8", "0xF", {8}, {"UUUUUUUU"}, {msg::hread_end}, ""},
      {"1_0 into 2", "1_0", {2}, {"10"}, {}, ""},
      {"1__0 into 2", "1__0", {2}, {"UU"}, {msg::read_two_underscores}, ""},
      {"_1 into 2", "_1", {2}, {"UU"}, {msg::read_underscore_first}, ""},
      {"1 into 2", "1 0", {2, 1}, {"UU", "0"}, {msg::read_end}, ""},
      {"0x into 2", "0x", {2}, {"UU"}, {msg::read_bad("x")}, ""},
      {"zero elements take the field", "1 0", {0, 1}, {"", "0"}, {}, ""},
      {"zero elements with a bad field", "x 0xG 1", {0, 0, 1}, {"", "", "1"}, {}, ""},
      // Lines that begin with a no-break space or a byte-order mark.
      {"no-break space before a field", nbsp + "1 0", {1, 1}, {"1", "0"}, {}, ""},
      {"only no-break spaces in a field",
       nbsp + nbsp + " 1",
       {1, 1},
       {"U", "1"},
       {msg::read_end},
       ""},
      {"byte-order mark", bom + "1 0", {1, 1}, {"U", "0"}, {msg::read_bad("\xEF")}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.widths.size(), c.values.size());
    open_text(c.line + "\n");
    ASSERT_TRUE(next());
    std::vector<std::string> values;
    for (std::size_t w : c.widths) values.push_back(field(w));
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(new_messages(), c.messages);
    EXPECT_EQ(line_text(), c.rest);
    reader->close_file();
  }
}

TEST_F(FileReaderFormat, NextLineDropsUntakenFieldsSilently) {
  open_text("1 0 Z\n0 1\n");
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "1");
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), "0 1");
  EXPECT_EQ(field(), "0");
  EXPECT_EQ(field(), "1");
  EXPECT_FALSE(next());
  EXPECT_TRUE(new_output().empty());
}

TEST_F(FileReaderFormat, TheRunGoesOnAfterAMalformedField) {
  open_text("x 1\n0 1\n");
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "U");
  EXPECT_EQ(field(), "1");
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "0");
  EXPECT_EQ(field(), "1");
  EXPECT_EQ(new_messages(), std::vector<std::string>{msg::read_bad("x")});
}

} // namespace

// Lines of one-character fields with single spaces, most of them in a shape the reader has
// seen just before, many of them all '0' and '1', some with one character changed: a line end, a
// CR, a blank, a '#', a NUL or a character that is no logic value in a field's place or between
// fields, or a blank at the end. A random number of fields is taken, the line looked at in between
// and at the end; every result must match a model of the format, across several buffer loads.
TEST_F(FileReaderFormat, PlainAndAlmostPlainLinesAgreeWithAModel) {
  // '0' and '1' most often: lines of only those two take a path of their own.
  const char values[] = {'0', '1', '0', '1', '0', '1', 'U', 'Z', 'W', 'L', 'H', '-'};
  // No 'X' or 'x': a run "0X..." would be a hexadecimal field.
  const char changes[] = {'\n', '\r', ' ', '\t', '#', '\0', 'q', 'u', '2', '1'};
  std::uint64_t state = 777;
  const auto random = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  std::string text;
  std::size_t fields_now = 3;
  while (text.size() < 2 * 65536 + 900) {
    if (random(50) == 0) fields_now = 1 + random(4);
    std::string l;
    for (std::size_t k = 0; k < fields_now; ++k) {
      if (k > 0) l += ' ';
      l += values[random(sizeof values)];
    }
    if (random(4) == 0) l[random(l.size())] = changes[random(sizeof changes)];
    if (random(20) == 0) l += ' ';
    text += l;
    text += random(30) == 0 ? "\r\n" : "\n";
  }
  // The model, as in ShortLinesAcrossBufferLoadsAgreeWithAModel: one line at a time.
  struct model_line {
    std::string rest;
    bool dropped = false;
    std::string take() {
      const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
      std::size_t b = 0;
      while (!dropped && b < rest.size() && is_blank(rest[b])) ++b;
      if (dropped || b == rest.size()) {
        if (!dropped) rest.clear();
        return "0";
      }
      if (rest[b] == '#') {
        dropped = true;
        return "0";
      }
      std::size_t n = b;
      while (n < rest.size() && !is_blank(rest[n]) && rest[n] != '#') ++n;
      const char c = rest[b];
      rest = rest.substr(n);
      return ieee::from_char(c) ? std::string(1, c) : "U";
    }
    std::string shown() const { return dropped ? no_field : rest; }
  };
  std::vector<std::string> data;
  std::string current;
  const auto finish_line = [&] {
    std::size_t at = 0;
    while (at < current.size() && (current[at] == ' ' || current[at] == '\t')) ++at;
    if (at < current.size() && current[at] != '#') data.push_back(current.substr(at));
  };
  for_each_model_line(text, current, finish_line);
  open_text(text);
  std::size_t plain = 0, binary = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    SCOPED_TRACE("data line " + std::to_string(i) + ": \"" + data[i] + "\"");
    ASSERT_TRUE(next());
    model_line m{data[i]};
    const std::size_t taken = random(6);
    const std::size_t look_at = random(taken + 1);
    for (std::size_t k = 0; k < taken; ++k) {
      if (k == look_at) {
        ASSERT_EQ(line_text(), m.shown());
      }
      ASSERT_EQ(field(), m.take()) << "field " << k;
    }
    ASSERT_EQ(line_text(), m.shown());
    if (data[i].size() % 2 == 1 && data[i].find_first_not_of("01UZWLH- ") == std::string::npos)
      ++plain;
    if (data[i].size() % 2 == 1 && data[i].find_first_not_of("01 ") == std::string::npos) ++binary;
    (void)new_output(); // the decoding errors' reports are not what this test looks at
  }
  EXPECT_FALSE(next());
  EXPECT_GT(data.size(), 20000u);
  EXPECT_GT(plain, 15000u);
  EXPECT_GT(binary, 3000u);
}

// A line of the last plain line's shape whose field place holds a line end or a CR is two
// lines; one whose last field is followed by a CR LF is the line without them.
TEST_F(FileReaderFormat, LineEndsInsideThePlainShape) {
  open_text("1 0 1\n1 \n 1\n0 \r 1\n1 0 H\r\n0 1 Z\n");
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "1");
  EXPECT_EQ(line_text(), " 0 1");
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), "1 ");
  EXPECT_EQ(field(), "1");
  EXPECT_EQ(field(), "0");
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), "1");
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), "0 ");
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), "1");
  ASSERT_TRUE(next());
  EXPECT_EQ(field(), "1");
  EXPECT_EQ(field(), "0");
  EXPECT_EQ(field(), "H");
  EXPECT_EQ(line_text(), "");
  ASSERT_TRUE(next());
  EXPECT_EQ(line_text(), "0 1 Z");
  EXPECT_EQ(field(), "0");
  EXPECT_EQ(field(), "1");
  EXPECT_EQ(line_text(), " Z");
  EXPECT_EQ(field(), "Z");
  EXPECT_EQ(field(), "0");
  EXPECT_EQ(line_text(), "");
  EXPECT_FALSE(next());
}
