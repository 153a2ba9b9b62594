// Helpers shared by the hostile-input tests: running a program in its sandbox with the
// conditions of hostile_child, and comparing long outputs.
#pragma once

#include <string>
#include <vector>

#include "hostile_child.h"
#include "program_runner.h"

namespace hostile {

// Runs p with source at its fixed path (a file, or one of the sandbox's special sources).
inline child_outcome run_program(const programs::program& p, const std::string& source,
                                 const child_options& options = {},
                                 const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv = {SANDBOX_RUN, p.vector_path, source, p.binary};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, options);
}

// Empty when a and b are equal; otherwise the first line where they differ, for a message that
// stays short however long the outputs are.
inline std::string first_difference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  std::size_t at = 0, line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) {
    if (a[at] == '\n') ++line;
    ++at;
  }
  const auto around = [&](const std::string& s) {
    const std::size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return s.substr(from, std::min<std::size_t>(s.find('\n', from) - from, 200));
  };
  return "line " + std::to_string(line) + ": got \"" + around(a) + "\", expected \"" + around(b) +
         "\" (sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ")";
}

} // namespace hostile
