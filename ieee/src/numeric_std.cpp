#include "ieee/numeric_std.h"

#include <algorithm>
#include <vector>

#include "kernel/elaboration.h"
#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "kernel/textio.h"

namespace ieee {

namespace {

// An unsigned number as bits, least significant first, each 0 or 1.
using bits = std::vector<std::uint8_t>;

// The bits of v, or nothing when an element is a metavalue ('L' and 'H' are read as 0 and 1).
bool read_bits(slv_view v, bits& out) {
  const std::size_t n = v.size();
  out.assign(n, 0);
  for (std::size_t p = 0; p < n; ++p) {
    switch (v.pos(p)) {
    case std_ulogic::zero:
    case std_ulogic::L:
      break;
    case std_ulogic::one:
    case std_ulogic::H:
      out[n - 1 - p] = 1;
      break;
    default:
      return false;
    }
  }
  return true;
}

index_range descending(std::size_t length) {
  return index_range::downto(static_cast<std::int32_t>(length) - 1, 0);
}

std_logic_vector all_x(std::size_t length) {
  return std_logic_vector(descending(length), std_ulogic::X);
}

// b resized to length elements, the low-order bits kept (zero-extended when longer).
std_logic_vector from_bits(const bits& b, std::size_t length) {
  std_logic_vector v(descending(length), std_ulogic::zero);
  for (std::size_t i = 0; i < length && i < b.size(); ++i) {
    if (b[i] != 0) v.pos(length - 1 - i) = std_ulogic::one;
  }
  return v;
}

// The low length bits of value, and whether any set bit was lost.
bool natural_bits(natural value, std::size_t length, bits& out) {
  out.assign(length, 0);
  auto rest = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < length && rest != 0; ++i, rest >>= 1) out[i] = rest & 1u;
  return rest != 0;
}

// The bits that value needs; 1 for 0.
std::size_t bit_count(natural value) {
  std::size_t n = 1;
  for (auto rest = static_cast<std::uint32_t>(value) >> 1; rest != 0; rest >>= 1) ++n;
  return n;
}

void check_natural(natural value, const kernel::source_location& loc) {
  if (value < 0) kernel::bound_check_failure(loc.file_name(), loc.line());
}

// a + b over length bits, a and b at most that long; the carry out is dropped.
bits sum(const bits& a, const bits& b, std::size_t length) {
  bits r(length, 0);
  unsigned carry = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned s = (i < a.size() ? a[i] : 0u) + (i < b.size() ? b[i] : 0u) + carry;
    r[i] = static_cast<std::uint8_t>(s & 1u);
    carry = s >> 1;
  }
  return r;
}

// a >= b, both of the same length.
bool not_below(const bits& a, const bits& b) {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return true;
}

// a - b, both of the same length, a >= b.
void subtract_in_place(bits& a, const bits& b) {
  unsigned borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = int{a[i]} - int{b[i]} - static_cast<int>(borrow);
    a[i] = static_cast<std::uint8_t>(d & 1);
    borrow = d < 0 ? 1u : 0u;
  }
}

} // namespace

std_logic_vector to_unsigned(natural arg, std::size_t length, kernel::source_location loc) {
  check_natural(arg, loc);
  bits b;
  if (natural_bits(arg, length, b) && length > 0) {
    kernel::report(kernel::source_loc::here(), kernel::report_kind::assertion,
                   kernel::severity::warning, "NUMERIC_STD.TO_UNSIGNED: vector truncated");
  }
  return from_bits(b, length);
}

natural to_integer(slv_view arg, kernel::source_location loc) {
  if (arg.empty()) {
    kernel::report(kernel::source_loc::here(), kernel::report_kind::assertion,
                   kernel::severity::warning, "NUMERIC_STD.TO_INTEGER: null detected, returning 0");
    return 0;
  }
  bits b;
  if (!read_bits(arg, b)) {
    kernel::report(kernel::source_loc::here(), kernel::report_kind::assertion,
                   kernel::severity::warning,
                   "NUMERIC_STD.TO_INTEGER: metavalue detected, returning 0");
    return 0;
  }
  std::uint32_t value = 0;
  for (std::size_t i = b.size(); i-- > 0;) {
    // A 32nd set bit, or any bit beyond, leaves the natural range.
    if ((value >> 30) != 0) kernel::bound_check_failure(loc.file_name(), loc.line());
    value = (value << 1) | b[i];
  }
  return static_cast<natural>(value);
}

std_logic_vector multiply(slv_view l, natural r, kernel::source_location loc) {
  check_natural(r, loc);
  const std::size_t n = l.size();
  // The natural operand takes the vector's length first, with its truncation warning.
  const std_logic_vector rv = to_unsigned(r, n, loc);
  if (n == 0) return from_bits({}, 0);
  bits a, b;
  if (!read_bits(l, a)) return all_x(2 * n);
  read_bits(rv, b);
  bits product(2 * n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] == 0) continue;
    bits shifted(2 * n, 0);
    std::copy(a.begin(), a.end(), shifted.begin() + static_cast<std::ptrdiff_t>(i));
    product = sum(product, shifted, 2 * n);
  }
  return from_bits(product, 2 * n);
}

std_logic_vector add(slv_view l, slv_view r) {
  const std::size_t n = std::max(l.size(), r.size());
  if (l.empty() || r.empty()) return from_bits({}, 0);
  bits a, b;
  if (!read_bits(l, a) || !read_bits(r, b)) return all_x(n);
  return from_bits(sum(a, b, n), n);
}

std_logic_vector add(slv_view l, natural r, kernel::source_location loc) {
  check_natural(r, loc);
  const std_logic_vector rv = to_unsigned(r, l.size(), loc);
  return add(l, rv.view());
}

std_logic_vector modulo(slv_view l, natural r, kernel::source_location loc) {
  check_natural(r, loc);
  const std::size_t n = l.size();
  if (n == 0) return from_bits({}, 0);
  // The divisor is wide enough for r, so it is never truncated.
  const std::size_t width = std::max(n, bit_count(r));
  bits divisor;
  natural_bits(r, width, divisor);
  bits dividend;
  if (!read_bits(l, dividend)) return all_x(n);
  if (r == 0) {
    kernel::report(kernel::source_loc::here(), kernel::report_kind::assertion,
                   kernel::severity::error, "NUMERIC_STD.\"mod\": modulus by zero");
    return all_x(n);
  }
  // Long division, keeping only the remainder: shift the dividend in, one bit at a time.
  // After k bits the partial remainder is below 2**k, so it never outgrows width bits.
  bits acc(width, 0);
  for (std::size_t i = n; i-- > 0;) {
    std::rotate(acc.rbegin(), acc.rbegin() + 1, acc.rend()); // acc <<= 1
    acc[0] = dividend[i];
    if (not_below(acc, divisor)) subtract_in_place(acc, divisor);
  }
  // The remainder is below the dividend, so it fits in the dividend's length.
  return from_bits(acc, n);
}

namespace {
const kernel::type_info numeric_std_info{kernel::info_kind::package, "numeric_std",
                                         &kernel::library_ieee};
kernel::elaboration_flag numeric_std_flag;
} // namespace

void numeric_std_elaborate() {
  if (numeric_std_flag.test_and_set()) return;
  kernel::textio_elaborate();
  std_logic_1164_elaborate();
  kernel::sim().register_package(numeric_std_info);
}

} // namespace ieee
