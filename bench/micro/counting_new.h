// The count of global operator new calls since the program started.
#pragma once

#include <cstddef>

namespace micro {
extern std::size_t allocation_count;
} // namespace micro
