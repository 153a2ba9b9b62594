// The place of a call (file, line, column), taken as a defaulted argument at the call site.
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>

namespace kernel {
using source_location = std::source_location;
} // namespace kernel

#else

namespace kernel {

// clang 14 over libstdc++ 12 has no std::source_location (the header needs
// __builtin_source_location); the builtins below, which g++ and clang share, give the same
// place when used as defaulted arguments.
class source_location {
public:
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE(),
                                           unsigned column = __builtin_COLUMN()) noexcept {
    source_location l;
    l.file_ = file;
    l.function_ = function;
    l.line_ = line;
    l.column_ = column;
    return l;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

private:
  const char* file_ = "";
  const char* function_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};

} // namespace kernel

#endif
