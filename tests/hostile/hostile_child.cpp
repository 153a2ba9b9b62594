#include "hostile_child.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hostile {

namespace {

// The child side after fork: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const std::vector<char*>& args, const child_options& o, int out_w,
                             int err_w, const int* close_fds, std::size_t close_count) {
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0 || ::dup2(in, 0) < 0) ::_exit(127);
  switch (o.out) {
  case stdout_mode::captured:
  case stdout_mode::early_close:
  case stdout_mode::no_reader:
    if (::dup2(out_w, 1) < 0) ::_exit(127);
    break;
  case stdout_mode::dev_full: {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, 1) < 0) ::_exit(127);
    ::close(full);
    break;
  }
  case stdout_mode::closed:
    ::close(1);
    break;
  }
  if (::dup2(err_w, 2) < 0) ::_exit(127);
  for (std::size_t i = 0; i < close_count; ++i) {
    if (close_fds[i] > 2) ::close(close_fds[i]);
  }
  if (in > 2) ::close(in);
  std::signal(SIGPIPE, o.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Waits until the child sleeps (state S), or has ended; false when the deadline came first.
bool wait_until_asleep(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    std::string stat;
    if (!std::getline(in, stat)) return true; // gone
    // "pid (comm) state ...": the name may hold blanks and parentheses, the state follows the
    // last ")".
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    const char state = stat[close + 2];
    if (state == 'S' || state == 'Z' || state == 'X') return true;
    ::sched_yield();
  }
  return false;
}

} // namespace

child_outcome run(const std::vector<std::string>& command, const child_options& o) {
  // A forked child's peak counts the pages it shares with this process, which holds whole
  // test-vector files; GNU time forks the command from its own small image instead.
  char rss_name[] = "/tmp/peak-rss-XXXXXX";
  std::vector<std::string> argv = command;
  if (o.measure_rss) {
    const int fd = ::mkstemp(rss_name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", rss_name});
  }
  int out_pipe[2] = {-1, -1}, err_pipe[2];
  const bool piped = o.out == stdout_mode::captured || o.out == stdout_mode::early_close ||
                     o.out == stdout_mode::no_reader;
  if ((piped && ::pipe2(out_pipe, O_CLOEXEC) != 0) || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (piped && o.nonblocking_stdout && ::fcntl(out_pipe[1], F_SETFL, O_NONBLOCK) != 0) {
    throw std::runtime_error("fcntl failed");
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int to_close[] = {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]};

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) exec_child(args, o, out_pipe[1], err_pipe[1], to_close, 4);
  if (piped) ::close(out_pipe[1]);
  if (o.out == stdout_mode::no_reader) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  ::close(err_pipe[1]);

  child_outcome r;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = out_pipe[0] >= 0 ? 2 : 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout_seconds);
  char buf[65536];
  bool paused = false, signalled = false;
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      r.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, std::min(sizeof buf, o.read_size));
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
      }
      if (i == 0 && o.pause_after > 0 && !paused && r.out.size() >= o.pause_after) {
        paused = true;
        if (!wait_until_asleep(pid, deadline)) {
          r.timed_out = true;
          ::kill(pid, SIGKILL);
        }
      }
      if (i == 0 && o.signal != 0 && !signalled && r.out.size() >= o.signal_after) {
        signalled = true;
        ::kill(pid, o.signal);
      }
      // The early reader leaves as soon as the first bytes have come.
      const bool leave = i == 0 && o.out == stdout_mode::early_close && !r.out.empty();
      if (n == 0 || (n < 0 && errno != EINTR) || leave) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  // A child that closed its output may still run: the same deadline bounds the wait. The
  // process descriptor becomes readable when the child ends.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) throw std::runtime_error("pidfd_open failed");
  while (!r.timed_out) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p = {pidfd, POLLIN, 0};
    const int n = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (n > 0) break;
    if (n == 0) {
      r.timed_out = true;
      ::kill(pid, SIGKILL);
    } else if (errno != EINTR) {
      throw std::runtime_error("poll failed");
    }
  }
  ::close(pidfd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
    r.core_dumped = WCOREDUMP(status);
  }
  if (o.measure_rss) {
    // The last line holds the number; a line before it tells a failed status, if any.
    std::ifstream in(rss_name);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    ::unlink(rss_name);
    if (last.empty()) throw std::runtime_error("no peak memory from time");
    r.peak_rss_kib = std::stoul(last);
  }
  return r;
}

} // namespace hostile
