#include "kernel/image.h"

namespace kernel {

std::size_t integer_image(std::int64_t value, char* out) {
  char digits[20];
  std::size_t n = 0;
  // Work on the magnitude as unsigned so that the most negative value has an image too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::size_t len = 0;
  if (value < 0) out[len++] = '-';
  while (n > 0) out[len++] = digits[--n];
  return len;
}

std::string integer_image(std::int64_t value) {
  char buffer[20];
  return std::string(buffer, integer_image(value, buffer));
}

} // namespace kernel
