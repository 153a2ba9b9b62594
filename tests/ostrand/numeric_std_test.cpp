// Unsigned arithmetic on logic vectors: values, lengths, metavalues and warnings.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <regex>
#include <string>

#include "ieee/numeric_std.h"
#include "kernel/messages.h"
#include "test_support.h"

namespace {

using ieee::index_range;
using ieee::std_logic_vector;

// Builds a vector whose range runs from length-1 down to 0, so the first character is the
// leftmost, most significant element. The result of from_string is dereferenced directly, so
// callers pass only characters it accepts.
std_logic_vector downto(const std::string& chars) {
  return *std_logic_vector::from_string(
      chars, index_range::downto(static_cast<std::int32_t>(chars.size()) - 1, 0));
}
// Writes the low width bits of value, most significant first; for example bits(5, 4) gives "0101".
// The condition b-- > 0 visits b = width-1 down to 0, and a width of 0 gives "".
std::string bits(unsigned value, std::size_t width) {
  std::string s;
  for (std::size_t b = width; b-- > 0;) s += ((value >> b) & 1u) ? '1' : '0';
  return s;
}
// The range every result of the given length should have; length 0 gives downto(-1, 0), the null
// range that EmptyOperandsGiveEmptyResults expects.
index_range descending(std::size_t length) {
  return index_range::downto(static_cast<std::int32_t>(length) - 1, 0);
}

// Report lines of the arithmetic with their location cut off, which must name the
// arithmetic's own source as "file:line:1"; other lines are kept whole.
std::string without_location(const std::string& text) {
  // Matches a whole line only when it starts with the arithmetic's path, a line number and ":1".
  // The group keeps the rest from ":@" on, so "ieee/src/numeric_std.cpp:12:1:@0ms:(assertion
  // warning): ..." becomes ":@0ms:(assertion warning): ...".
  static const std::regex located(R"(ieee/src/numeric_std\.cpp:[0-9]+:1(:@.*))");
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    // When no newline remains, end is npos and substr takes the rest of the text. The break then
    // stops without adding a newline, while text that ends in '\n' keeps that final '\n'.
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    std::smatch m;
    result += std::regex_match(line, m, located) ? m[1].str() : line;
    if (end == std::string::npos) break;
    result += '\n';
    start = end + 1;
  }
  return result;
}

// kernel_ is declared first, so it is built before the capture and destroyed after it. The capture
// starts with the fixture, so printed() also sees output from the first call in a test.
class NumericStd : public testing::Test {
protected:
  // What was printed since the last call, report locations cut off.
  std::string printed() {
    const std::string text = out_->text();
    // The old capture's text is read before emplace destroys it; the new capture means the next
    // printed() returns only later output.
    out_.emplace();
    return without_location(text);
  }
  test_support::fresh_kernel kernel_;
  std::optional<test_support::output_capture> out_{std::in_place};
};

TEST_F(NumericStd, ToUnsignedKeepsTheLowBitsAndWarnsWhenItCuts) {
  const struct {
    ieee::natural arg;
    std::size_t length;
    std::string result;
    bool warns;
  } cases[] = {
      {0, 3, "000", false},
      {5, 3, "101", false},
      {7, 3, "111", false},
      {8, 3, "000", true},
      {13, 2, "01", true},
      {1, 0, "", false},
      {std::numeric_limits<ieee::natural>::max(), 31, std::string(31, '1'), false},
      {std::numeric_limits<ieee::natural>::max(), 33, "00" + std::string(31, '1'), false},
      {std::numeric_limits<ieee::natural>::max(), 30, std::string(30, '1'), true},
  };
  // The cases show that a warning comes only when a set bit is dropped: 8 in 3 bits is 1000, which
  // keeps 000 and warns. Length 0 with argument 1 gives an empty vector and no warning. The
  // natural maximum is 31 ones, so it fits 31 or 33 elements, with 33 zero-extended, and warns
  // only at 30.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.arg) + " in " + std::to_string(c.length));
    const std_logic_vector v = ieee::to_unsigned(c.arg, c.length);
    EXPECT_EQ(ieee::to_string(v), c.result);
    EXPECT_EQ(v.range(), descending(c.length));
    // printed() is read in each iteration, so a warning is tied to its own case.
    EXPECT_EQ(printed(), c.warns ? ":@0ms:(assertion warning): NUMERIC_STD.TO_UNSIGNED: vector "
                                   "truncated\n"
                                 : "");
  }
}

TEST_F(NumericStd, ToIntegerReadsLeftmostFirstWithWeakValues) {
  const struct {
    std::string chars;
    ieee::natural value;
  } cases[] = {
      {"0", 0},
      {"101", 5},
      {"LHH", 3},
      {"0000000000000000000000000000000000000110", 6},
      {std::string(31, '1'), std::numeric_limits<ieee::natural>::max()},
      {"0" + std::string(31, 'H'), std::numeric_limits<ieee::natural>::max()},
  };
  // Each string is read twice, once with a descending range and once as a literal. Weak values
  // count as bits: "LHH" is 011, or 3. Leading zeros beyond 32 elements, as in the 40-element
  // case, do not overflow.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chars);
    EXPECT_EQ(ieee::to_integer(downto(c.chars)), c.value);
    // The direction does not matter: the leftmost element is the most significant.
    EXPECT_EQ(ieee::to_integer(std_logic_vector::literal(c.chars)), c.value);
  }
  EXPECT_EQ(printed(), "");
}

TEST_F(NumericStd, ToIntegerOfAMetavalueOrAnEmptyVectorIsZeroWithAWarning) {
  // A strong unknown ('X') and the don't-care ('-') each give the metavalue warning. The empty
  // vector gives the separate "null" warning, and the messages come in call order.
  EXPECT_EQ(ieee::to_integer(downto("1X1")), 0);
  EXPECT_EQ(ieee::to_integer(downto("-")), 0);
  EXPECT_EQ(ieee::to_integer(std_logic_vector()), 0);
  EXPECT_EQ(printed(),
            ":@0ms:(assertion warning): NUMERIC_STD.TO_INTEGER: metavalue detected, returning 0\n"
            ":@0ms:(assertion warning): NUMERIC_STD.TO_INTEGER: metavalue detected, returning 0\n"
            ":@0ms:(assertion warning): NUMERIC_STD.TO_INTEGER: null detected, returning 0\n");
}

TEST_F(NumericStd, OutOfRangeIsAFatalBoundCheckAtTheCaller) {
  // rfind(at, 0) == 0 is a prefix test. The reported location is this file, the caller, not the
  // arithmetic's source.
  const std::string at = "bound check failure at tests/ostrand/numeric_std_test.cpp:";
  try {
    // "1" followed by 31 zeros is 2^31, one more than the largest natural (31 ones).
    ieee::to_integer(downto("1" + std::string(31, '0')));
    // Reached only if the call returned instead of throwing.
    ADD_FAILURE() << "no fatal error";
  } catch (const kernel::fatal_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(at, 0), 0u) << e.what();
  }
  try {
    // A negative natural argument is likewise fatal, not truncated.
    ieee::to_unsigned(-1, 4);
    ADD_FAILURE() << "no fatal error";
  } catch (const kernel::fatal_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(at, 0), 0u) << e.what();
  }
}

TEST_F(NumericStd, ProductHasTwiceTheLengthAndTruncatesTheNatural) {
  for (unsigned l = 0; l < 16; ++l) {
    for (ieee::natural r = 0; r < 16; ++r) {
      SCOPED_TRACE(std::to_string(l) + " * " + std::to_string(r));
      // r is below 16, so it fits the vector's 4 elements and no warning is expected. The largest
      // product, 15 * 15 = 225, fits the 8-element result.
      const std_logic_vector p = ieee::multiply(downto(bits(l, 4)), r);
      EXPECT_EQ(ieee::to_string(p), bits(l * static_cast<unsigned>(r), 8));
      EXPECT_EQ(p.range(), descending(8));
    }
  }
  EXPECT_EQ(printed(), "");
  // 5 does not fit in two elements: it becomes 01 before the product.
  EXPECT_EQ(ieee::to_string(ieee::multiply(downto("11"), 5)), "0011");
  EXPECT_EQ(printed(), ":@0ms:(assertion warning): NUMERIC_STD.TO_UNSIGNED: vector truncated\n");
}

TEST_F(NumericStd, SumOfTwoVectorsTakesTheLongerLengthAndDropsTheCarry) {
  for (unsigned a = 0; a < 8; ++a) {
    for (unsigned b = 0; b < 4; ++b) {
      SCOPED_TRACE(std::to_string(a) + " + " + std::to_string(b));
      // A 3-element and a 2-element operand give 3 elements, and the carry is dropped: 7 + 3 = 10
      // gives 2, or "010". The second check swaps the operands to show the order does not matter.
      const std_logic_vector s = ieee::add(downto(bits(a, 3)), downto(bits(b, 2)));
      EXPECT_EQ(ieee::to_string(s), bits((a + b) % 8, 3));
      EXPECT_EQ(s.range(), descending(3));
      EXPECT_EQ(ieee::to_string(ieee::add(downto(bits(b, 2)), downto(bits(a, 3)))),
                bits((a + b) % 8, 3));
    }
  }
  // Weak values count as bits and the sum is written in strong values: H L is 10, plus 0 L (00)
  // gives "10".
  EXPECT_EQ(ieee::to_string(ieee::add(downto("HL"), downto("0L"))), "10");
  EXPECT_EQ(printed(), "");
}

TEST_F(NumericStd, SumWithANaturalKeepsTheVectorLength) {
  EXPECT_EQ(ieee::to_string(ieee::add(downto("10"), 1)), "11");
  // Wrapping from 11 to 00 drops the carry without any message.
  EXPECT_EQ(ieee::to_string(ieee::add(downto("11"), 1)), "00");
  EXPECT_EQ(printed(), "");
  // 6 (110) is first cut to "10" with a warning, and 10 + 10 = 100 keeps "00".
  EXPECT_EQ(ieee::to_string(ieee::add(downto("10"), 6)), "00");
  EXPECT_EQ(printed(), ":@0ms:(assertion warning): NUMERIC_STD.TO_UNSIGNED: vector truncated\n");
}

TEST_F(NumericStd, ModuloKeepsTheDividendLengthWhateverTheDivisorNeeds) {
  for (unsigned l = 0; l < 64; ++l) {
    // Divisors up to 69 need up to 7 bits, more than the 6-element dividend. They still give exact
    // remainders without a warning, so unlike multiply and add, the divisor is not converted to
    // the vector's length.
    for (ieee::natural r = 1; r < 70; ++r) {
      SCOPED_TRACE(std::to_string(l) + " mod " + std::to_string(r));
      const std_logic_vector m = ieee::modulo(downto(bits(l, 6)), r);
      EXPECT_EQ(ieee::to_string(m), bits(l % static_cast<unsigned>(r), 6));
      EXPECT_EQ(m.range(), descending(6));
    }
  }
  EXPECT_EQ(ieee::to_string(ieee::modulo(downto("11"), 4)), "11");
  // 1 mod the largest natural is 1, so even a 31-bit divisor is not cut to one element.
  EXPECT_EQ(ieee::to_string(ieee::modulo(downto("1"), std::numeric_limits<ieee::natural>::max())),
            "1");
  EXPECT_EQ(printed(), "");
}

TEST_F(NumericStd, ModuloByZeroIsAnErrorReportAndGivesX) {
  // The all-X result keeps the dividend's length, and the report is an error, not a warning.
  EXPECT_EQ(ieee::to_string(ieee::modulo(downto("101"), 0)), "XXX");
  EXPECT_EQ(printed(), ":@0ms:(assertion error): NUMERIC_STD.\"mod\": modulus by zero\n");
}

TEST_F(NumericStd, MetavaluesMakeEveryResultXWithoutAMessage) {
  // Each of the five strong-unknown or don't-care values is put in the middle element. The results
  // have the operation's usual length: 6 for a 3-element product and 3 for the sums and the
  // remainder, even 1 + 3 elements. Unlike to_integer, these operations print nothing.
  for (char meta : std::string("UXZW-")) {
    SCOPED_TRACE(meta);
    const std::string with = std::string("1") + meta + "0";
    EXPECT_EQ(ieee::to_string(ieee::multiply(downto(with), 4)), "XXXXXX");
    EXPECT_EQ(ieee::to_string(ieee::add(downto(with), 1)), "XXX");
    EXPECT_EQ(ieee::to_string(ieee::add(downto(with), downto("1"))), "XXX");
    EXPECT_EQ(ieee::to_string(ieee::add(downto("1"), downto(with))), "XXX");
    EXPECT_EQ(ieee::to_string(ieee::modulo(downto(with), 3)), "XXX");
  }
  EXPECT_EQ(printed(), "");
}

TEST_F(NumericStd, EmptyOperandsGiveEmptyResults) {
  const std_logic_vector none;
  // The product of an empty vector has twice zero elements, so its range is the null downto(-1,
  // 0).
  EXPECT_EQ(ieee::multiply(none, 4).range(), index_range::downto(-1, 0));
  EXPECT_EQ(ieee::add(none, 4).size(), 0u);
  // Empty wins over the longer-length rule: with one empty operand the sum is empty although the
  // other operand has two elements.
  EXPECT_EQ(ieee::add(none, downto("11")).size(), 0u);
  EXPECT_EQ(ieee::modulo(none, 4).size(), 0u);
  EXPECT_EQ(printed(), "");
}

} // namespace
