// std_logic_vector: index ranges, access by index and by position, equality, images.
#include <gtest/gtest.h>

#include "ieee/std_logic_1164.h"
#include "kernel/messages.h"
#include "test_support.h"

namespace {

using ieee::index_range;
using ieee::std_logic_vector;
using namespace ieee;

// A range that runs against its direction, as to(1, 0) or downto(0, 1), is null with length 0;
// otherwise both ends count, so to(0, 3) and downto(7, 4) each give 4 and downto(0, 0) gives 1.
TEST(Vectors, RangesAndAccess) {
  EXPECT_EQ(index_range::to(0, 3).length(), 4u);
  EXPECT_EQ(index_range::downto(7, 4).length(), 4u);
  EXPECT_EQ(index_range::downto(0, 0).length(), 1u);
  EXPECT_EQ(index_range::to(1, 0).length(), 0u); // null range
  EXPECT_EQ(index_range::downto(0, 1).length(), 0u);

  // Characters fill from the left index, so in 7 downto 4 index 7 holds '0' and index 4 holds 'X';
  // pos counts from the left starting at 0, and writing index 5 changes the third character.
  auto v = *std_logic_vector::from_string("01HX", index_range::downto(7, 4));
  EXPECT_EQ(v[7], '0'_sl); // leftmost element
  EXPECT_EQ(v[4], 'X'_sl);
  EXPECT_EQ(v.pos(0), '0'_sl);
  v[5] = 'Z'_sl;
  EXPECT_EQ(to_string(v), "01ZX");
  // from_string gives no value when the string's length differs from the range's, here 2 against
  // 3, or when a character is not one of the nine, as lowercase 'x'.
  EXPECT_FALSE(std_logic_vector::from_string("01", index_range::to(0, 2)).has_value());
  EXPECT_FALSE(std_logic_vector::from_string("0x", index_range::to(0, 1)).has_value());
  EXPECT_EQ(to_string(std_logic_vector(index_range::to(0, 2))), "UUU");
}

TEST(Vectors, IndexOutsideTheRangeIsAFatalIndexCheck) {
  test_support::fresh_kernel fk;
  std_logic_vector v(index_range::downto(3, 0));
  const struct {
    std::int64_t index;
    index_range range;
    const char* text;
  } cases[] = {
      {4, index_range::downto(3, 0), "index (4) out of bounds (3 downto 0) at "},
      {-1, index_range::to(0, 3), "index (-1) out of bounds (0 to 3) at "},
  };
  for (const auto& c : cases) {
    std_logic_vector w(c.range);
    try {
      w.at(c.index);
      ADD_FAILURE() << "no check";
    } catch (const kernel::fatal_error& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(c.text, 0), 0u) << m;
      // The location is the indexing statement, relative to the source tree.
      EXPECT_NE(m.find("tests/ieee/vectors_test.cpp:"), std::string::npos) << m;
      // The character right after the prefix, where the location begins, must not be a slash.
      EXPECT_NE(m[std::string(c.text).size()], '/') << m;
    }
  }
}

// Elements are compared by position from the left, not by index, so 7 downto 4 equals 0 to 3; 'L'
// and '0' still differ.
TEST(Vectors, EqualityIsByPositionAndLength) {
  const auto a = *std_logic_vector::from_string("0100", index_range::downto(7, 4));
  const auto b = *std_logic_vector::from_string("0100", index_range::to(0, 3));
  const auto c = *std_logic_vector::from_string("010L", index_range::to(0, 3));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(b == c);
  EXPECT_FALSE(a == std_logic_vector::literal("010"));
  EXPECT_TRUE(std_logic_vector() == std_logic_vector(index_range::to(1, 0)));
}

} // namespace
