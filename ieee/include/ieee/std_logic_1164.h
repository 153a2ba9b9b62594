// IEEE 1164 nine-valued logic: values, operator tables, resolution, vectors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/source_location.h"

namespace ieee {

// The nine values, coded 0 to 8 in the standard's order. Code 0 is 'U', so zero-filled
// storage reads 'U'.
enum class std_ulogic : std::uint8_t { U, X, zero, one, Z, W, L, H, dont_care };

// The resolved subtype: the same values; resolution belongs to the signal.
using std_logic = std_ulogic;

inline constexpr std::size_t value_count = 9;
inline constexpr char value_chars[value_count + 1] = "UX01ZWLH-";

constexpr std::uint8_t code(std_ulogic v) {
  return static_cast<std::uint8_t>(v);
}
constexpr char to_char(std_ulogic v) {
  return value_chars[code(v)];
}

// The value of a logic-value character (upper case only), or nothing.
constexpr std::optional<std_ulogic> from_char(char c) {
  for (std::size_t i = 0; i < value_count; ++i) {
    if (value_chars[i] == c) return static_cast<std_ulogic>(i);
  }
  return std::nullopt;
}

namespace detail {
void bad_logic_literal(); // never defined: a call makes a bad literal fail to compile
}

// '1'_sl: a logic value from its character; any other character does not compile.
consteval std_ulogic operator""_sl(char c) {
  const auto v = from_char(c);
  if (!v) detail::bad_logic_literal();
  return *v;
}

// The standard's tables, rows and columns in the order U X 0 1 Z W L H -, written as the
// standard prints them: one string of nine result characters per row.
using table_1d = std::array<std_ulogic, value_count>;
using table_2d = std::array<table_1d, value_count>;

namespace detail {
constexpr table_1d row(const char (&chars)[value_count + 1]) {
  table_1d r{};
  for (std::size_t i = 0; i < value_count; ++i) {
    if (!from_char(chars[i])) bad_logic_literal();
    r[i] = *from_char(chars[i]);
  }
  return r;
}
} // namespace detail

// clang-format off
// Each row string holds the results for the right operand U X 0 1 Z W L H -, in order.
inline constexpr table_1d not_table = detail::row("UX10XX10X");

inline constexpr table_2d and_table = {
    detail::row("UU0UUU0UU"), // U
    detail::row("UX0XXX0XX"), // X
    detail::row("000000000"), // 0
    detail::row("UX01XX01X"), // 1
    detail::row("UX0XXX0XX"), // Z
    detail::row("UX0XXX0XX"), // W
    detail::row("000000000"), // L
    detail::row("UX01XX01X"), // H
    detail::row("UX0XXX0XX"), // -
};

inline constexpr table_2d or_table = {
    detail::row("UUU1UUU1U"), // U
    detail::row("UXX1XXX1X"), // X
    detail::row("UX01XX01X"), // 0
    detail::row("111111111"), // 1
    detail::row("UXX1XXX1X"), // Z
    detail::row("UXX1XXX1X"), // W
    detail::row("UX01XX01X"), // L
    detail::row("111111111"), // H
    detail::row("UXX1XXX1X"), // -
};

inline constexpr table_2d xor_table = {
    detail::row("UUUUUUUUU"), // U
    detail::row("UXXXXXXXX"), // X
    detail::row("UX01XX01X"), // 0
    detail::row("UX10XX10X"), // 1
    detail::row("UXXXXXXXX"), // Z
    detail::row("UXXXXXXXX"), // W
    detail::row("UX01XX01X"), // L
    detail::row("UX10XX10X"), // H
    detail::row("UXXXXXXXX"), // -
};

inline constexpr table_2d resolution_table = {
    detail::row("UUUUUUUUU"), // U
    detail::row("UXXXXXXXX"), // X
    detail::row("UX0X0000X"), // 0
    detail::row("UXX11111X"), // 1
    detail::row("UX01ZWLHX"), // Z
    detail::row("UX01WWWWX"), // W
    detail::row("UX01LWLWX"), // L
    detail::row("UX01HWWHX"), // H
    detail::row("UXXXXXXXX"), // -
};

// clang-format on

constexpr std_ulogic operator~(std_ulogic a) {
  return not_table[code(a)];
}
constexpr std_ulogic operator&(std_ulogic a, std_ulogic b) {
  return and_table[code(a)][code(b)];
}
constexpr std_ulogic operator|(std_ulogic a, std_ulogic b) {
  return or_table[code(a)][code(b)];
}
constexpr std_ulogic operator^(std_ulogic a, std_ulogic b) {
  return xor_table[code(a)][code(b)];
}
namespace detail {
// not applied to every result of a table: one lookup for what would take two.
constexpr table_2d negated(const table_2d& t) {
  table_2d r{};
  for (std::size_t a = 0; a < value_count; ++a) {
    for (std::size_t b = 0; b < value_count; ++b) r[a][b] = ~t[a][b];
  }
  return r;
}
} // namespace detail

inline constexpr table_2d nand_table = detail::negated(and_table);
inline constexpr table_2d nor_table = detail::negated(or_table);
inline constexpr table_2d xnor_table = detail::negated(xor_table);

constexpr std_ulogic nand(std_ulogic a, std_ulogic b) {
  return nand_table[code(a)][code(b)];
}
constexpr std_ulogic nor(std_ulogic a, std_ulogic b) {
  return nor_table[code(a)][code(b)];
}
constexpr std_ulogic xnor(std_ulogic a, std_ulogic b) {
  return xnor_table[code(a)][code(b)];
}

// The resolution function `resolved`, over the drivers' value codes (count >= 1): one
// driver's value passes unchanged; several are folded through the resolution table from 'Z'.
std::uint8_t resolved(const std::uint8_t* values, std::size_t count);

// --- vectors -------------------------------------------------------------------------------

// An index range: left bound, right bound, direction. Null when it holds no index.
struct index_range {
  std::int32_t left = 0;
  std::int32_t right = -1;
  bool descending = false;

  static constexpr index_range to(std::int32_t l, std::int32_t r) { return {l, r, false}; }
  static constexpr index_range downto(std::int32_t l, std::int32_t r) { return {l, r, true}; }
  constexpr std::size_t length() const {
    const std::int64_t n =
        descending ? std::int64_t{left} - right + 1 : std::int64_t{right} - left + 1;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  constexpr bool contains(std::int64_t i) const {
    return descending ? (i <= left && i >= right) : (i >= left && i <= right);
  }
  // Position from the left (0 based) of an index in the range.
  constexpr std::size_t position(std::int64_t i) const {
    return static_cast<std::size_t>(descending ? std::int64_t{left} - i : i - left);
  }
  constexpr bool operator==(const index_range&) const = default;
};

// Fatal index check: index must lie in range. loc names the statement that indexed.
void check_index(std::int64_t index, const index_range& range,
                 kernel::source_location loc = kernel::source_location::current());

// A view of vector elements: pointer, index range. Elements are stored from the left.
template <typename T> class basic_vector_ref {
public:
  basic_vector_ref() = default;
  basic_vector_ref(T* data, index_range range) : data_(data), range_(range) {}
  template <typename U>
  basic_vector_ref(const basic_vector_ref<U>& other) // mutable to const
      : data_(other.data()), range_(other.range()) {}

  T* data() const { return data_; }
  const index_range& range() const { return range_; }
  std::size_t size() const { return range_.length(); }
  bool empty() const { return size() == 0; }
  // Element by index, with the kernel's index check.
  T& at(std::int64_t index,
        kernel::source_location loc = kernel::source_location::current()) const {
    check_index(index, range_, loc);
    return data_[range_.position(index)];
  }
  T& operator[](std::int64_t index) const { return at(index); }
  // Element by position from the left, 0 based; the caller keeps pos below size().
  T& pos(std::size_t p) const { return data_[p]; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size(); }

private:
  T* data_ = nullptr;
  index_range range_{};
};

using slv_ref = basic_vector_ref<std_ulogic>;
using slv_view = basic_vector_ref<const std_ulogic>;

// An owned std_logic_vector: its elements from the left and its index range.
class std_logic_vector {
public:
  std_logic_vector() = default;
  explicit std_logic_vector(index_range range, std_ulogic fill = std_ulogic::U)
      : range_(range), elements_(range.length(), fill) {}
  // The elements written as logic-value characters, leftmost first, in the given range.
  // Returns nothing for a character that is not a logic value or a length mismatch.
  static std::optional<std_logic_vector> from_string(std::string_view chars, index_range range);
  // The same with the range 0 to length - 1 ascending; for tests and constants.
  static std_logic_vector literal(std::string_view chars);

  const index_range& range() const { return range_; }
  std::size_t size() const { return elements_.size(); }
  std_ulogic& at(std::int64_t index,
                 kernel::source_location loc = kernel::source_location::current()) {
    return ref().at(index, loc);
  }
  std_ulogic at(std::int64_t index,
                kernel::source_location loc = kernel::source_location::current()) const {
    return view().at(index, loc);
  }
  std_ulogic& operator[](std::int64_t index) { return at(index); }
  std_ulogic operator[](std::int64_t index) const { return at(index); }
  std_ulogic pos(std::size_t p) const { return elements_[p]; }
  std_ulogic& pos(std::size_t p) { return elements_[p]; }
  slv_ref ref() { return {elements_.data(), range_}; }
  slv_view view() const { return {elements_.data(), range_}; }
  operator slv_ref() { return ref(); }
  operator slv_view() const { return view(); }

private:
  index_range range_{};
  std::vector<std_ulogic> elements_;
};

// Predefined equality: equal lengths, then element by element from the left, by code.
bool operator==(slv_view a, slv_view b);
inline bool operator==(const std_logic_vector& a, const std_logic_vector& b) {
  return a.view() == b.view();
}

// Images: one logic-value character per element from the left, no quotes or separators.
std::string to_string(slv_view v);
inline std::string to_string(const std_logic_vector& v) {
  return to_string(v.view());
}

// Once-only elaboration of the IEEE 1164 package (after line-oriented text I/O).
void std_logic_1164_elaborate();
// Once-only elaboration of the IEEE 1164 text I/O package for logic values: it declares
// nothing, so it only registers itself.
void std_logic_textio_elaborate();

} // namespace ieee
