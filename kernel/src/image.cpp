#include "kernel/image.h"

namespace kernel {

namespace {
// "00" to "99": two digits per division, half as many steps as one digit at a time.
constexpr char digit_pairs[201] = "00010203040506070809101112131415161718192021222324"
                                  "25262728293031323334353637383940414243444546474849"
                                  "50515253545556575859606162636465666768697071727374"
                                  "75767778798081828384858687888990919293949596979899";

std::size_t digit_count(std::uint64_t v) {
  std::size_t n = 1;
  for (;;) {
    if (v < 10) return n;
    if (v < 100) return n + 1;
    if (v < 1000) return n + 2;
    if (v < 10000) return n + 3;
    v /= 10000;
    n += 4;
  }
}
} // namespace

std::size_t integer_image(std::int64_t value, char* out) {
  // Work on the magnitude as unsigned so that the most negative value has an image too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::size_t len = 0;
  if (value < 0) out[len++] = '-';
  len += digit_count(magnitude);
  char* at = out + len;
  while (magnitude >= 100) {
    const std::size_t pair = static_cast<std::size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    *--at = digit_pairs[pair + 1];
    *--at = digit_pairs[pair];
  }
  if (magnitude >= 10) {
    *--at = digit_pairs[magnitude * 2 + 1];
    *--at = digit_pairs[magnitude * 2];
  } else {
    *--at = static_cast<char>('0' + magnitude);
  }
  return len;
}

std::size_t integer_image_length(std::int64_t value) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return digit_count(magnitude) + (value < 0 ? 1 : 0);
}

std::string integer_image(std::int64_t value) {
  char buffer[20];
  return std::string(buffer, integer_image(value, buffer));
}

} // namespace kernel
