// Text images of values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kernel {

// Decimal digits with a leading "-" for a negative number; no blank, no "+".
std::string integer_image(std::int64_t value);
// The same into out, which has room for 20 characters; returns the length written.
std::size_t integer_image(std::int64_t value, char* out);
// The number of characters of the image of value.
std::size_t integer_image_length(std::int64_t value);

} // namespace kernel
