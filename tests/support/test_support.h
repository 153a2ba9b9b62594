// Shared test helpers: child processes, captured standard output, a fresh kernel per test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/simulator.h"

namespace test_support {

struct child_result {
  std::string out;      // everything written to standard output
  std::string err;      // everything written to standard error
  int exit_status = -1; // the exit status, or -1 when a signal ended the child
  int signal = 0;       // the signal that ended the child, or 0
};

// Runs argv[0] with the arguments, standard input from /dev/null, and waits for it.
// env holds extra NAME=VALUE entries.
child_result run_child(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env = {});
// The same with standard output on out_fd, which the caller keeps and closes, and SIGPIPE at
// its default action: for a child whose standard output is a file, a full device or a pipe
// whose reader has gone. The result's out is empty.
child_result run_child_with_output(const std::vector<std::string>& argv, int out_fd);

// Redirects the kernel's standard output into a temporary file for the object's lifetime.
class output_capture {
public:
  output_capture();
  ~output_capture();
  // Everything written so far (flushes the kernel's buffer first).
  std::string text();

private:
  int fd_;
};

// A simulator with a top registered and every package flag cleared, so that each test starts
// from a fresh program.
class fresh_kernel {
public:
  explicit fresh_kernel(std::size_t package_capacity = 16);
  kernel::simulator& sim() { return sim_; }
  kernel::instance& top() { return *top_; }

private:
  kernel::simulator sim_;
  kernel::instance* top_;
};

// Empty when the programs' sandbox (the script tools/sandbox.sh at script_path) can start here;
// otherwise why it cannot. It needs bubblewrap, and root or user namespaces; checked once per
// script.
const std::string& sandbox_unavailable(const std::string& script_path);

// In a test's body or a fixture's SetUp: skips the test, with the reason, when the sandbox
// cannot start. CTest reports the skip (SKIP_REGULAR_EXPRESSION in tests/CMakeLists.txt).
#define SKIP_WITHOUT_SANDBOX(script_path)                                                          \
  if (const std::string& sandbox_why = test_support::sandbox_unavailable(script_path);             \
      !sandbox_why.empty())                                                                        \
  GTEST_SKIP() << sandbox_why

// Writes text to a new temporary file and returns its path; removed by remove_temp_files.
std::string write_temp_file(const std::string& text);
void remove_temp_files();

} // namespace test_support
