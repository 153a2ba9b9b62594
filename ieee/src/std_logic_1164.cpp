/*
 * Resolves the driving values of a resolved signal, checks indices against a range, builds logic
 * vectors from character strings, compares and prints them, and registers the std_logic_1164 and
 * std_logic_textio packages with the simulator. Elaboration is guarded by a flag per package, so
 * each package is registered once however often it is asked for.
 */
#include "ieee/std_logic_1164.h"

#include "kernel/elaboration.h"
#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "kernel/textio.h"

namespace ieee {

std::uint8_t resolved(const std::uint8_t* values, std::size_t count) {
  // One driver passes its value through unchanged; otherwise every value is folded pairwise
  // through resolution_table, starting from 'Z'.
  if (count == 1) return values[0];
  std_ulogic result = std_ulogic::Z;
  for (std::size_t i = 0; i < count; ++i) {
    result = resolution_table[code(result)][values[i]];
  }
  return code(result);
}

void check_index(std::int64_t index, const index_range& range, kernel::source_location loc) {
  if (!range.contains(index)) {
    kernel::index_check_failure(index, range.left, range.right, range.descending, loc.file_name(),
                                loc.line());
  }
}

std::optional<std_logic_vector> std_logic_vector::from_string(std::string_view chars,
                                                              index_range range) {
  // A length mismatch or any character that from_char rejects gives nullopt; the i-th character
  // becomes the i-th element from the left.
  if (chars.size() != range.length()) return std::nullopt;
  std_logic_vector v(range);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto e = from_char(chars[i]);
    if (!e) return std::nullopt;
    v.elements_[i] = *e;
  }
  return v;
}

std_logic_vector std_logic_vector::literal(std::string_view chars) {
  // Ascending from 0: "01X" becomes elements 0 to 2, and an empty string gives to(0, -1).
  auto v = from_string(chars, index_range::to(0, static_cast<std::int32_t>(chars.size()) - 1));
  if (!v) kernel::fatal("not a logic vector literal: \"" + std::string(chars) + "\"");
  return *v;
}

// Compares by position, so vectors with different ranges but the same elements are equal.
bool operator==(slv_view a, slv_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.pos(i) != b.pos(i)) return false;
  }
  return true;
}

std::string to_string(slv_view v) {
  std::string s(v.size(), ' ');
  for (std::size_t i = 0; i < v.size(); ++i) s[i] = to_char(v.pos(i));
  return s;
}

namespace {
const kernel::type_info std_logic_1164_info{kernel::info_kind::package, "std_logic_1164",
                                            &kernel::library_ieee};
const kernel::type_info std_logic_textio_info{kernel::info_kind::package, "std_logic_textio",
                                              &kernel::library_ieee};
kernel::elaboration_flag std_logic_1164_flag;
kernel::elaboration_flag std_logic_textio_flag;
} // namespace

void std_logic_1164_elaborate() {
  // A repeated call returns at once; textio is elaborated before this package is registered.
  if (std_logic_1164_flag.test_and_set()) return;
  kernel::textio_elaborate();
  kernel::sim().register_package(std_logic_1164_info);
}

void std_logic_textio_elaborate() {
  if (std_logic_textio_flag.test_and_set()) return;
  kernel::sim().register_package(std_logic_textio_info);
}

} // namespace ieee
