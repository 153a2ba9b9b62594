// Output line helpers, vector predicates and the memory index.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "ieee/std_logic_1164.h"
#include "kernel/messages.h"
#include "ostrand/ostrand.h"
#include "test_support.h"

namespace {

using ieee::index_range;
using ieee::std_logic_vector;

// Same helper as in the code tests: a bad test vector throws instead of being tested.
std_logic_vector vec(const std::string& chars, index_range range) {
  auto v = std_logic_vector::from_string(chars, range);
  if (!v) throw std::invalid_argument("bad test vector " + chars);
  return *v;
}
std_logic_vector downto(const std::string& chars) {
  return vec(chars, index_range::downto(static_cast<std::int32_t>(chars.size()) - 1, 0));
}

// The report lines that the unsigned arithmetic prints, at time 0.
const std::string truncated = "NUMERIC_STD.TO_UNSIGNED: vector truncated";
// Both messages are matched literally after escaping. truncated comes from converting the word sum
// back to two bits, and metavalue from any non-binary operand.
const std::string metavalue = "NUMERIC_STD.TO_INTEGER: metavalue detected, returning 0";

// True when out is exactly one warning report line per message, in order.
testing::AssertionResult warnings_are(const std::string& out,
                                      const std::vector<std::string>& messages) {
  // Each message adds a pattern for a numeric_std report at any line and column at time 0, then
  // the escaped text and a line feed. regex_match needs the whole output to match, so extra,
  // missing or reordered lines fail, and an empty list matches only empty output.
  std::string pattern;
  for (const std::string& m : messages) {
    pattern += R"(ieee/src/numeric_std\.cpp:[0-9]+:[0-9]+:@0ms:\(assertion warning\): )";
    // Puts a backslash before each '.', '(', ')' and '\', since $& is the whole match.
    pattern += std::regex_replace(m, std::regex(R"([.()\\])"), R"(\$&)") + "\n";
  }
  if (std::regex_match(out, std::regex(pattern))) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "output was:\n" << out;
}

// --- print ---------------------------------------------------------------------------------

TEST(Print, WritesTheCharactersAndOneLineFeed) {
  // 43 dashes print as 44 bytes, which the last check counts directly.
  const std::string dashes(43, '-');
  const struct {
    std::string msg;
    std::string bytes;
  } cases[] = {
      {"", "\n"},
      {dashes, dashes + "\n"},
      {"  blanks at both ends  ", "  blanks at both ends  \n"},
      {"tab\there", "tab\there\n"},
  };
  // Each case gets its own capture, so one case's line cannot leak into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg);
    test_support::output_capture out;
    ostrand::print(c.msg);
    EXPECT_EQ(out.text(), c.bytes);
  }
  test_support::output_capture out;
  ostrand::print(dashes);
  EXPECT_EQ(out.text().size(), 44u);
}

TEST(Print, LinesKeepTheOrderOfTheCalls) {
  test_support::output_capture out;
  ostrand::print("first");
  ostrand::print("");
  ostrand::print("third");
  EXPECT_EQ(out.text(), "first\n\nthird\n");
}

// --- pad_left ------------------------------------------------------------------------------

TEST(PadLeft, WidthFourPadsShortImagesAndKeepsLongOnes) {
  // Images shorter than 4 are padded on the left with spaces, the sign counting toward the width.
  // Longer images such as "-1234" stay whole.
  const struct {
    std::int32_t num;
    std::string result;
  } cases[] = {
      {1, "   1"},
      {0, "   0"},
      {42, "  42"},
      {999, " 999"},
      {1000, "1000"},
      {12345, "12345"},
      {-5, "  -5"},
      {-99, " -99"},
      {-100, "-100"},
      {-1234, "-1234"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.num);
    EXPECT_EQ(ostrand::pad_left(c.num, 4), c.result);
  }
}

// A width at or below the image length, including zero and negative widths, leaves the image as it
// is. Width 300 on "3" gives 299 spaces.
TEST(PadLeft, OtherWidthsPadToTheirWidthAndNeverCut) {
  const struct {
    std::int32_t num, width;
    std::string result;
  } cases[] = {
      {5, 8, "       5"},
      {5, 2, " 5"},
      {5, 1, "5"},
      {5, 0, "5"},
      {5, -3, "5"},
      {12345, 8, "   12345"},
      {12345, 5, "12345"},
      {12345, 3, "12345"},
      {-7, 3, " -7"},
      {-7, std::numeric_limits<std::int32_t>::min(), "-7"},
      {std::numeric_limits<std::int32_t>::min(), 12, " -2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.num) + " width " + std::to_string(c.width));
    EXPECT_EQ(ostrand::pad_left(c.num, c.width), c.result);
  }
  EXPECT_EQ(ostrand::pad_left(3, 300), std::string(299, ' ') + "3");
}

// --- is_zeros and is_not_zeros -------------------------------------------------------------

TEST(IsZeros, OnlyElementsThatAreExactlyZeroCount) {
  // Only '0' counts as zero, so "00L0" is false. Both null ranges count as all zeros.
  const struct {
    std::string chars;
    index_range range;
    bool zeros;
  } cases[] = {
      {"", index_range::to(0, -1), true},         {"", index_range::downto(-1, 0), true},
      {"0", index_range::to(0, 0), true},         {"0000", index_range::to(0, 3), true},
      {"0000", index_range::downto(7, 4), true},  {"00L0", index_range::to(0, 3), false},
      {"0U", index_range::downto(1, 0), false},   {"1000", index_range::to(0, 3), false},
      {"0001", index_range::downto(3, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chars);
    const std_logic_vector v = vec(c.chars, c.range);
    EXPECT_EQ(ostrand::is_zeros(v), c.zeros);
    EXPECT_EQ(ostrand::is_not_zeros(v), !c.zeros);
  }
  // Any last element other than '0', '1' included, makes the vector not all zeros.
  for (char meta : std::string("UXZWLH-1")) {
    SCOPED_TRACE(meta);
    EXPECT_FALSE(ostrand::is_zeros(downto(std::string("00") + meta)));
  }
}

// --- generate_mem2_index -------------------------------------------------------------------

class MemIndex : public testing::Test {
protected:
  test_support::fresh_kernel kernel_;
};

// The result is 4 * index + (word + offset) mod 4. For example, index 101, word 11 and offset 2
// give 20 + (3 + 2) mod 4 = 21. With binary operands and offsets 0 to 3, nothing is printed.
TEST_F(MemIndex, EveryBinaryOperandGivesBlockTimesFourPlusWrappedPosition) {
  test_support::output_capture out;
  for (int index = 0; index < 8; ++index) {
    for (int word = 0; word < 4; ++word) {
      for (int offset = 0; offset < 4; ++offset) {
        std::string i, w;
        for (int b = 2; b >= 0; --b) i += ((index >> b) & 1) ? '1' : '0';
        for (int b = 1; b >= 0; --b) w += ((word >> b) & 1) ? '1' : '0';
        SCOPED_TRACE(i + " " + w + " " + std::to_string(offset));
        EXPECT_EQ(ostrand::generate_mem2_index(downto(i), downto(w), offset),
                  4 * index + (word + offset) % 4);
      }
    }
  }
  EXPECT_EQ(out.text(), "");
}

// "101","01",6 gives 20 + (1 + 6) mod 4 = 23 and warns, since 7 does not fit two bits. "LHH","HL"
// reads as 3 and 2, giving 14 without a warning. The largest offset gives 4 + 3 = 7. Any metavalue
// gives 0, and its warning comes after a truncation warning.
TEST_F(MemIndex, ExamplesWithTheirWarnings) {
  const struct {
    std::string index, word;
    std::int32_t offset;
    std::int32_t result;
    std::vector<std::string> warnings;
  } cases[] = {
      {"000", "00", 0, 0, {}},
      {"111", "11", 0, 31, {}},
      {"010", "11", 1, 8, {}},
      {"101", "01", 6, 23, {truncated}},
      {"LHH", "HL", 0, 14, {}},
      {"011", "10", 4, 14, {truncated}},
      {"001", "00", std::numeric_limits<std::int32_t>::max(), 7, {truncated}},
      {"0U0", "00", 0, 0, {metavalue}},
      {"111", "X1", 0, 0, {metavalue}},
      {"-11", "11", 3, 0, {metavalue}},
      {"0Z0", "W0", 5, 0, {truncated, metavalue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index + " " + c.word + " " + std::to_string(c.offset));
    test_support::output_capture out;
    EXPECT_EQ(ostrand::generate_mem2_index(downto(c.index), downto(c.word), c.offset), c.result);
    EXPECT_TRUE(warnings_are(out.text(), c.warnings));
  }
}

// Index 110 is block 6, giving 24, and word 1 plus offset 2 is 3, giving 27, whatever the ranges.
TEST_F(MemIndex, OperandsAreTakenByPositionFromTheLeft) {
  // index 110 (block 6) and word 01, in ascending, descending and shifted ranges.
  for (const auto& [ir, wr] : {std::pair{index_range::to(0, 2), index_range::to(0, 1)},
                               std::pair{index_range::downto(9, 7), index_range::downto(5, 4)},
                               std::pair{index_range::to(-1, 1), index_range::downto(1, 0)}}) {
    EXPECT_EQ(ostrand::generate_mem2_index(vec("110", ir), vec("01", wr), 2), 27);
  }
}

// A negative offset raises the fatal error before any operand is looked at, so even metavalue
// operands print no warning.
TEST_F(MemIndex, NegativeOffsetIsAFatalBoundCheckWhateverTheOperands) {
  for (const auto& [index, word, offset] :
       {std::tuple{"000", "00", -1}, std::tuple{"0U0", "XX", -1},
        std::tuple{"111", "11", std::numeric_limits<std::int32_t>::min()}}) {
    SCOPED_TRACE(std::string(index) + " " + word + " " + std::to_string(offset));
    test_support::output_capture out;
    try {
      ostrand::generate_mem2_index(downto(index), downto(word), offset);
      ADD_FAILURE() << "no fatal error";
    } catch (const kernel::fatal_error& e) {
      EXPECT_STREQ(e.what(),
                   "bound check failure at /code/vlsi/riscv/riscv_core/ostrand/rtl/ostrand:664");
      EXPECT_TRUE(e.names_process());
    }
    EXPECT_EQ(out.text(), "");
  }
}

} // namespace
