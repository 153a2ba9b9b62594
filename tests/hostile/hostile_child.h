// Child processes under hostile conditions: standard output that fails, a timeout that catches
// a hang, and the child's peak resident memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hostile {

// Where the child's standard output goes.
enum class stdout_mode {
  captured,    // a pipe, read to its end
  dev_full,    // /dev/full: every write fails with "no space"
  closed,      // no file descriptor 1 at all
  early_close, // a pipe whose reader closes it after the first bytes
  no_reader,   // a pipe whose reader has closed it before the child starts
};

struct child_options {
  stdout_mode out = stdout_mode::captured;
  bool nonblocking_stdout = false; // captured: the child's end of the pipe is non-blocking
  // captured: once this many bytes have come (0: never), the pipe is not read on until the
  // child sleeps, which it does only when it waits for the full pipe to take bytes again.
  std::size_t pause_after = 0;
  std::size_t read_size = 65536; // bytes asked for by each read of the pipes (at most 65536)
  int signal = 0;                // captured: sent to the child once signal_after bytes have come
  std::size_t signal_after = 0;  // (after the pause, when both are at the same point)
  bool ignore_sigpipe = false;   // the child starts with SIGPIPE ignored
  bool measure_rss = false;      // through GNU time, which starts the child from a small process
  int timeout_seconds = 300;     // generous: only a hang reaches it
};

struct child_outcome {
  std::string out;      // standard output, when captured (the first bytes for early_close)
  std::string err;      // standard error
  int exit_status = -1; // -1 when a signal ended the child
  int signal = 0;       // the signal that ended it, or 0
  bool core_dumped = false;
  bool timed_out = false;       // killed after the timeout
  std::size_t peak_rss_kib = 0; // with measure_rss: the largest resident set of the child and
                                // of what it waited for
};

// Runs argv (argv[0] a path) with standard input from /dev/null and waits for it.
child_outcome run(const std::vector<std::string>& argv, const child_options& options = {});

} // namespace hostile
