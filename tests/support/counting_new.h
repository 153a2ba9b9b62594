// Counts the program's calls of global operator new, for tests and benchmarks that show a
// steady state allocates nothing. Linking the counting_new object library replaces every form
// of global operator new and delete.
#pragma once

#include <cstddef>

namespace test_support {
// Allocations since the program started; take the difference around the code in question.
std::size_t allocation_count();
} // namespace test_support
