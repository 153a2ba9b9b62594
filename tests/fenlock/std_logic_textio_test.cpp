// READ and HREAD of logic vectors from a line: values, messages, and what they take off.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ieee/std_logic_textio.h"
#include "reader_fixture.h"

namespace {

using fenlock_test::reader_fixture;
using ieee::operator""_sl;
namespace msg = fenlock_test::msg;

enum class decoder { read, hread };

struct decode_case {
  decoder how;
  std::string text;
  std::size_t width;
  std::string value;                 // elements from the left
  std::vector<std::string> messages; // in order
  std::string rest;                  // what stays on the line
};

// A single byte that the cases treat as leading blank space, like ' ' and '\t', yet reject as a
// bad character once it follows a digit.
const std::string nbsp = "\xA0";

// Traced cases: READ of "1_0_1" into 2 elements stops when full and leaves "_1". HREAD of "3F"
// into 5 gives 0011 1111, and the dropped top bits 001 hold a 1, so the result is truncated and
// all 'U'. "7" into 3 drops a 0 and succeeds, and "XF" into 5 drops only X bits and keeps "X1111".
// On error the line keeps what follows the bad character, and of a multi-byte sequence only the
// first byte is taken.
const std::vector<decode_case> decode_cases = {
    // READ: values, leading space, the underscore rule, stopping once full.
    {decoder::read, "1", 1, "1", {}, ""},
    {decoder::read, " \t" + nbsp + "1", 1, "1", {}, ""},
    {decoder::read, "UX01ZWLH-", 9, "UX01ZWLH-", {}, ""},
    {decoder::read, "10ZW rest", 4, "10ZW", {}, " rest"},
    {decoder::read, "1_0_1", 3, "101", {}, ""},
    {decoder::read, "1_0_1", 2, "10", {}, "_1"},
    {decoder::read, "1_", 1, "1", {}, "_"},
    {decoder::read, "  abc", 0, "", {}, "abc"},
    {decoder::read, "", 0, "", {}, ""},
    // READ errors: the value is all 'U' and the bad character is taken.
    {decoder::read, "1__0", 2, "UU", {msg::read_two_underscores}, "0"},
    {decoder::read, "_1", 2, "UU", {msg::read_underscore_first}, "1"},
    {decoder::read, "1", 2, "UU", {msg::read_end}, ""},
    {decoder::read, "1_", 2, "UU", {msg::read_end}, ""},
    {decoder::read, "", 1, "U", {msg::read_end}, ""},
    {decoder::read, nbsp + nbsp, 1, "U", {msg::read_end}, ""},
    {decoder::read, "1 0", 2, "UU", {msg::read_bad(" ")}, "0"},
    {decoder::read, "1x9", 3, "UUU", {msg::read_bad("x")}, "9"},
    {decoder::read, "h", 1, "U", {msg::read_bad("h")}, ""},
    {decoder::read, "1" + nbsp, 2, "UU", {msg::read_bad(nbsp)}, ""},
    {decoder::read,
     "\xEF\xBB\xBF"
     "1",
     1,
     "U",
     {msg::read_bad("\xEF")},
     "\xBB\xBF"
     "1"},
    // HREAD: four elements per digit, most significant first; the last N are kept.
    {decoder::hread, "F", 4, "1111", {}, ""},
    {decoder::hread, "7", 3, "111", {}, ""},
    {decoder::hread, "A5", 8, "10100101", {}, ""},
    {decoder::hread, "a5", 8, "10100101", {}, ""},
    {decoder::hread, "01234567", 32, "00000001001000110100010101100111", {}, ""},
    {decoder::hread, "89abcdef", 32, "10001001101010111100110111101111", {}, ""},
    {decoder::hread, "89ABCDEF", 32, "10001001101010111100110111101111", {}, ""},
    {decoder::hread, "1F", 5, "11111", {}, ""},
    {decoder::hread, "XF", 5, "X1111", {}, ""},
    {decoder::hread, "ZF", 5, "Z1111", {}, ""},
    {decoder::hread, "1", 1, "1", {}, ""},
    {decoder::hread, "0", 1, "0", {}, ""},
    {decoder::hread, "X", 1, "X", {}, ""},
    {decoder::hread, "Z", 1, "Z", {}, ""},
    {decoder::hread, "1F", 1, "1", {}, "F"},
    {decoder::hread, "1_F", 4, "0001", {}, "_F"},
    {decoder::hread, "F_F tail", 8, "11111111", {}, " tail"},
    {decoder::hread, "FFF", 8, "11111111", {}, "F"},
    {decoder::hread, " \t" + nbsp + "F", 4, "1111", {}, ""},
    {decoder::hread, "F", 0, "", {}, "F"},
    // HREAD errors.
    {decoder::hread, "F", 1, "U", {msg::hread_truncated}, ""},
    {decoder::hread, "2", 1, "U", {msg::hread_truncated}, ""},
    {decoder::hread, "8", 3, "UUU", {msg::hread_truncated}, ""},
    {decoder::hread, "3F", 5, "UUUUU", {msg::hread_truncated}, ""},
    {decoder::hread, "FF", 7, "UUUUUUU", {msg::hread_truncated}, ""},
    {decoder::hread, "F", 8, "UUUUUUUU", {msg::hread_end}, ""},
    {decoder::hread, "F_", 8, "UUUUUUUU", {msg::hread_end}, ""},
    {decoder::hread, "", 1, "U", {msg::hread_end}, ""},
    {decoder::hread, "F__F", 8, "UUUUUUUU", {msg::hread_two_underscores}, "F"},
    {decoder::hread, "_F", 4, "UUUU", {msg::hread_underscore_first}, "F"},
    {decoder::hread, "x", 4, "UUUU", {msg::hread_bad("x")}, ""},
    {decoder::hread, "z", 1, "U", {msg::hread_bad("z")}, ""},
    {decoder::hread, "-", 1, "U", {msg::hread_bad("-")}, ""},
    {decoder::hread, "FG1", 8, "UUUUUUUU", {msg::hread_bad("G")}, "1"},
    // The digit error comes first: the truncation test is never reached.
    {decoder::hread, "Fx", 7, "UUUUUUU", {msg::hread_bad("x")}, ""},
};

using StdLogicTextio = reader_fixture;

// Each case builds a new line and vector. Prefilling with 'W' shows any element the decoder leaves
// alone, and new_messages reads only what this case printed.
TEST_F(StdLogicTextio, DecodesFromTheLineAndTakesOnlyWhatItRead) {
  for (const auto& c : decode_cases) {
    SCOPED_TRACE((c.how == decoder::read ? "read \"" : "hread \"") + c.text + "\" into " +
                 std::to_string(c.width));
    kernel::line l;
    l.assign(c.text);
    // Indices start at 1, so width 0 makes an empty vector and the expected value is "".
    ieee::std_logic_vector v(ieee::index_range::to(1, static_cast<std::int32_t>(c.width)),
                             ieee::std_ulogic::W);
    if (c.how == decoder::read) {
      ieee::read(l, v);
    } else {
      ieee::hread(l, v);
    }
    EXPECT_EQ(ieee::to_string(v), c.value);
    EXPECT_EQ(new_messages(), c.messages);
    // What the decoder did not consume stays on the line; this compares it with rest.
    EXPECT_EQ(l.view(), c.rest);
  }
}

// With a descending range, filling starts at the leftmost index. For "A5" into 7 downto 0, A gives
// 1010 to v[7]..v[4] and 5 gives 0101 to v[3]..v[0], so v[7]=1, v[6]=0, v[1]=0, v[0]=1.
TEST_F(StdLogicTextio, FillsFromTheLeftmostElementOfADescendingRange) {
  kernel::line l;
  l.assign("A5");
  ieee::std_logic_vector v(ieee::index_range::downto(7, 0));
  ieee::hread(l, v);
  EXPECT_EQ(v[7], '1'_sl);
  EXPECT_EQ(v[6], '0'_sl);
  EXPECT_EQ(v[1], '0'_sl);
  EXPECT_EQ(v[0], '1'_sl);
  l.assign("10L");
  ieee::std_logic_vector w(ieee::index_range::downto(2, 0));
  ieee::read(l, w);
  EXPECT_EQ(w[2], '1'_sl);
  EXPECT_EQ(w[0], 'L'_sl);
}

// The single '0' at position 500 checks that order is kept across 1000 elements. Then 250 'F'
// digits give exactly 4 × 250 = 1000 ones, so the same vector fills with no truncation and no
// messages.
TEST_F(StdLogicTextio, WideVectorsDecodeWhole) {
  const std::size_t width = 1000;
  kernel::line l;
  std::string ones(width, '1');
  ones[500] = '0';
  l.assign(ones);
  ieee::std_logic_vector v(ieee::index_range::to(0, width - 1));
  ieee::read(l, v);
  EXPECT_EQ(ieee::to_string(v), ones);
  l.assign(std::string(width / 4, 'F'));
  ieee::hread(l, v);
  EXPECT_EQ(ieee::to_string(v), std::string(width, '1'));
  EXPECT_TRUE(new_messages().empty());
}

// No simulation runs, so both reports carry time @0ms. The file part is relative to the source
// tree, never an absolute path.
TEST_F(StdLogicTextio, ReportLinesNameTheirPlaceInTheSourceTree) {
  kernel::line l;
  l.assign("x");
  ieee::std_logic_vector v(ieee::index_range::to(0, 0));
  ieee::read(l, v);
  l.assign("G");
  ieee::hread(l, v);
  const auto lines = new_output();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    const auto r = fenlock_test::split_report(line);
    EXPECT_EQ(r.file, "ieee/src/std_logic_textio.cpp");
    EXPECT_NE(r.file.front(), '/');
    EXPECT_EQ(r.when, "@0ms");
  }
  // file:line:column with a line that is a number and column 1, whichever compiler built it.
  const std::regex head("^ieee/src/std_logic_textio\\.cpp:[0-9]+:1:@0ms:\\((report|assertion) "
                        "error\\): ");
  // The regex accepts any line number but requires column 1.
  EXPECT_TRUE(std::regex_search(lines[0], head)) << lines[0];
  EXPECT_TRUE(std::regex_search(lines[1], head)) << lines[1];
}

} // namespace
