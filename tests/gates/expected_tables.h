// The gates' truth tables as characters, written out from the IEEE 1164 tables by hand so
// that they can disagree with the operators under test.
#pragma once

#include <array>
#include <string_view>

#include "ieee/std_logic_1164.h"

namespace gate_test {

// Row: i_a, column: i_b, both in the order U X 0 1 Z W L H -.
using char_table = std::array<std::string_view, 9>;

inline constexpr std::string_view not_expected = "UX10XX10X";

inline constexpr char_table or_expected = {
    "UUU1UUU1U", "UXX1XXX1X", "UX01XX01X", "111111111", "UXX1XXX1X",
    "UXX1XXX1X", "UX01XX01X", "111111111", "UXX1XXX1X",
};
inline constexpr char_table nor_expected = {
    "UUU0UUU0U", "UXX0XXX0X", "UX10XX10X", "000000000", "UXX0XXX0X",
    "UXX0XXX0X", "UX10XX10X", "000000000", "UXX0XXX0X",
};
inline constexpr char_table nand_expected = {
    "UU1UUU1UU", "UX1XXX1XX", "111111111", "UX10XX10X", "UX1XXX1XX",
    "UX1XXX1XX", "111111111", "UX10XX10X", "UX1XXX1XX",
};
inline constexpr char_table xnor_expected = {
    "UUUUUUUUU", "UXXXXXXXX", "UX10XX10X", "UX01XX01X", "UXXXXXXXX",
    "UXXXXXXXX", "UX10XX10X", "UX01XX01X", "UXXXXXXXX",
};

inline char expected_char(std::string_view row, ieee::std_ulogic a) {
  return row[ieee::code(a)];
}
inline char expected_char(const char_table& t, ieee::std_ulogic a, ieee::std_ulogic b) {
  return t[ieee::code(a)][ieee::code(b)];
}

} // namespace gate_test
