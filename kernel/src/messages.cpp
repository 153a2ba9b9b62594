#include "kernel/messages.h"

#include "kernel/image.h"
#include "kernel/output.h"
#include "kernel/simulator.h"

namespace kernel {

namespace {
std::string_view severity_name(severity s) {
  switch (s) {
  case severity::note:
    return "note";
  case severity::warning:
    return "warning";
  case severity::error:
    return "error";
  case severity::failure:
    return "failure";
  }
  return "?";
}
} // namespace

// The place comes as the caller gives it. The library's own reports give source_loc::here:
// the file and line of the report statement and column 1, because compilers count a call's
// column differently and a report line must not depend on the compiler that built it.
void report(source_loc where, report_kind kind, severity level, std::string_view message) {
  const sim_time now = simulator::exists() ? sim().now() : 0;
  std::string text;
  text.reserve(where.file.size() + message.size() + 48);
  text.append(where.file).append(":");
  text.append(integer_image(where.line)).append(":");
  text.append(integer_image(where.column)).append(":@");
  text.append(time_image(now)).append(":(");
  text.append(kind == report_kind::report ? "report" : "assertion").append(" ");
  text.append(severity_name(level)).append("): ");
  text.append(message);
  standard_output().write_line(text);
  // A failure stops the run; its report line is the message, so the fatal line adds none.
  if (level == severity::failure) throw fatal_error(std::string(), false);
}

void cannot_open_file(std::string_view path) {
  std::string m("cannot open file \"");
  m.append(path).append("\"");
  throw fatal_error(std::move(m), true);
}

void bound_check_failure(std::string_view file, std::uint32_t line) {
  std::string m("bound check failure at ");
  m.append(file).append(":").append(integer_image(line));
  throw fatal_error(std::move(m), true);
}

void index_check_failure(std::int64_t index, std::int64_t left, std::int64_t right, bool descending,
                         std::string_view file, std::uint32_t line) {
  std::string m("index (");
  m.append(integer_image(index)).append(") out of bounds (").append(integer_image(left));
  m.append(descending ? " downto " : " to ").append(integer_image(right)).append(") at ");
  m.append(file).append(":").append(integer_image(line));
  throw fatal_error(std::move(m), true);
}

void null_access() {
  throw fatal_error("NULL access dereferenced", true);
}

void text_write_failed() {
  throw fatal_error("text_write failed", false);
}

void fatal(std::string message) {
  throw fatal_error(std::move(message), false);
}

} // namespace kernel
