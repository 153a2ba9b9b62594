// Fatal errors, report lines and the run-time checks that the design calls.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/source_location.h"

namespace kernel {

// A fatal error of the run. main prints its lines and exits with status 1; tests catch it.
class fatal_error : public std::runtime_error {
public:
  // names_process: the fatal lines name the running process ("in process ...").
  fatal_error(std::string message, bool names_process)
      : std::runtime_error(std::move(message)), names_process_(names_process) {}
  bool names_process() const { return names_process_; }

private:
  bool names_process_;
};

enum class severity : unsigned char { note, warning, error, failure };
enum class report_kind : unsigned char { report, assertion };

// Where a report statement stands: a file relative to the source tree, a line and a column.
struct source_loc {
  std::string_view file;
  std::uint32_t line;
  std::uint32_t column;
  // The place of the call as report lines name it: the file and the line of the call, and
  // column 1, the line's start, whichever column the call begins at. A report line is the
  // same bytes whichever compiler built the program, and compilers agree on a call's file and
  // line but count its column differently (g++ from the call's opening parenthesis, clang
  // from the start of the call expression), so the column is not taken from them.
  static constexpr source_loc here(source_location l = source_location::current()) {
    return {l.file_name(), l.line(), 1};
  }
};

// Prints "file:line:column:@time:(kind severity): message" on standard output, the place as
// where gives it (source_loc::here for the library's own reports). Severity failure then ends
// the run.
void report(source_loc where, report_kind kind, severity level, std::string_view message);

// The fatal errors the design can raise.
[[noreturn]] void cannot_open_file(std::string_view path);
[[noreturn]] void bound_check_failure(std::string_view file, std::uint32_t line);
[[noreturn]] void index_check_failure(std::int64_t index, std::int64_t left, std::int64_t right,
                                      bool descending, std::string_view file, std::uint32_t line);
[[noreturn]] void null_access();
[[noreturn]] void text_write_failed();
// Any other fatal error of the kernel (bad run options, counter overflow, internal errors).
[[noreturn]] void fatal(std::string message);

} // namespace kernel
