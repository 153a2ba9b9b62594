// The IEEE 1164 operators and resolution on all 81 pairs, checked against the rules the
// standard's tables follow (strength and dominance), derived here independently of them.
#include <gtest/gtest.h>

#include <string>

#include "ieee/std_logic_1164.h"

namespace {

using ieee::std_ulogic;
constexpr char values[] = "UX01ZWLH-";

// The logical reading of a value: 0, 1, or unknown; 'U' is kept apart.
enum class level { u, zero, one, unknown };
level level_of(char c) {
  switch (c) {
  case 'U':
    return level::u;
  case '0':
  case 'L':
    return level::zero;
  case '1':
  case 'H':
    return level::one;
  default:
    return level::unknown;
  }
}

char model_not(char a) {
  switch (level_of(a)) {
  case level::u:
    return 'U';
  case level::zero:
    return '1';
  case level::one:
    return '0';
  default:
    return 'X';
  }
}

// A controlling value decides alone; otherwise 'U' wins, then unknowns give 'X'.
char model_and(char a, char b) {
  const level x = level_of(a), y = level_of(b);
  if (x == level::zero || y == level::zero) return '0';
  if (x == level::u || y == level::u) return 'U';
  if (x == level::one && y == level::one) return '1';
  return 'X';
}
char model_or(char a, char b) {
  const level x = level_of(a), y = level_of(b);
  if (x == level::one || y == level::one) return '1';
  if (x == level::u || y == level::u) return 'U';
  if (x == level::zero && y == level::zero) return '0';
  return 'X';
}
char model_xor(char a, char b) {
  const level x = level_of(a), y = level_of(b);
  if (x == level::u || y == level::u) return 'U';
  if (x == level::unknown || y == level::unknown) return 'X';
  return x == y ? '0' : '1';
}

// Resolution by strength: 'U' dominates, '-' acts as 'X'; forcing (0 1 X) beats weak
// (L H W) beats high impedance (Z); two different values of one strength give its unknown.
char model_resolve(char a, char b) {
  if (a == 'U' || b == 'U') return 'U';
  if (a == '-') a = 'X';
  if (b == '-') b = 'X';
  auto strength = [](char c) { return c == 'Z' ? 0 : (c == 'L' || c == 'H' || c == 'W') ? 1 : 2; };
  if (strength(a) != strength(b)) return strength(a) > strength(b) ? a : b;
  if (a == b) return a;
  return strength(a) == 2 ? 'X' : 'W';
}

std_ulogic v(char c) {
  return *ieee::from_char(c);
}

TEST(LogicTables, NotOnEveryValue) {
  for (char a : std::string(values)) {
    SCOPED_TRACE(a);
    EXPECT_EQ(ieee::to_char(~v(a)), model_not(a));
  }
}

TEST(LogicTables, BinaryOperatorsAndResolutionOnAllPairs) {
  for (char a : std::string(values)) {
    for (char b : std::string(values)) {
      SCOPED_TRACE((std::string{a, ' ', b}));
      EXPECT_EQ(ieee::to_char(v(a) & v(b)), model_and(a, b));
      EXPECT_EQ(ieee::to_char(v(a) | v(b)), model_or(a, b));
      EXPECT_EQ(ieee::to_char(v(a) ^ v(b)), model_xor(a, b));
      EXPECT_EQ(ieee::to_char(ieee::nand(v(a), v(b))), model_not(model_and(a, b)));
      EXPECT_EQ(ieee::to_char(ieee::nor(v(a), v(b))), model_not(model_or(a, b)));
      EXPECT_EQ(ieee::to_char(ieee::xnor(v(a), v(b))), model_not(model_xor(a, b)));
      const std::uint8_t pair[2] = {ieee::code(v(a)), ieee::code(v(b))};
      EXPECT_EQ(ieee::to_char(static_cast<std_ulogic>(ieee::resolved(pair, 2))),
                model_resolve(a, b));
    }
  }
}

TEST(LogicTables, ResolutionOfOneDriverPassesItsValueAndOfManyFoldsFromZ) {
  for (char a : std::string(values)) {
    const std::uint8_t one = ieee::code(v(a));
    EXPECT_EQ(ieee::resolved(&one, 1), one) << a; // even '-' passes unchanged
  }
  const std::uint8_t three[3] = {ieee::code(v('Z')), ieee::code(v('L')), ieee::code(v('H'))};
  EXPECT_EQ(ieee::to_char(static_cast<std_ulogic>(ieee::resolved(three, 3))), 'W');
  const std::uint8_t dash2[2] = {ieee::code(v('-')), ieee::code(v('-'))};
  EXPECT_EQ(ieee::to_char(static_cast<std_ulogic>(ieee::resolved(dash2, 2))), 'X');
}

TEST(LogicValues, CodesCharactersAndLiterals) {
  using namespace ieee;
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(code(*from_char(values[i])), i);
    EXPECT_EQ(to_char(static_cast<std_ulogic>(i)), values[i]);
  }
  for (char c : std::string("uxzwlh2 _")) EXPECT_FALSE(from_char(c).has_value()) << c;
  static_assert('1'_sl == std_ulogic::one && '-'_sl == std_ulogic::dont_care);
  static_assert(code(std_ulogic::U) == 0, "zero-filled storage reads 'U'");
  EXPECT_NE('H'_sl, '1'_sl);
}

} // namespace
