/*
 * Provides test helpers that run a child process and collect its output and exit, capture the
 * kernel's standard output in an unlinked temporary file, set up a simulator with a registered
 * top, write temporary files, and check once per script whether the sandbox starts. run_child and
 * run_child_with_output both go through spawn_child, which sets up pipes and spawn actions;
 * read_both then drains the pipes before waitpid reaps the child. Temporary file paths build up in
 * one shared list until remove_temp_files unlinks them.
 */
#include "test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "elaboration_flags.h"
#include "kernel/elaboration.h"
#include "kernel/output.h"

// Read by spawn_child, which gives the child this environment followed by the extra entries.
extern char** environ;

namespace test_support {

namespace {
// Paths from write_temp_file, kept until remove_temp_files unlinks them and clears the list.
std::vector<std::string>& temp_files() {
  static std::vector<std::string> files;
  return files;
}

// Reads both descriptors to their ends; an out_fd of -1 is not read.
void read_both(int out_fd, int err_fd, std::string& out, std::string& err) {
  // Both pipes are polled together, so a child that fills one pipe while the other is being read
  // never blocks forever.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  // With out_fd of -1, that slot holds a negative descriptor, which poll ignores, so only standard
  // error keeps the loop going.
  int open_count = out_fd < 0 ? 1 : 2;
  char buf[65536];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A read of 0 means every writer has closed; that, or an error other than EINTR, closes the
      // descriptor and sets it to -1 so later passes skip it.
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? out : err).append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}
} // namespace

namespace {
// Runs argv with standard input from /dev/null and standard error read into the result. Its
// standard output is read into the result too, or, with out_fd set, is out_fd, with SIGPIPE at
// its default action and no signal blocked.
child_result spawn_child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int out_fd) {
  int out_pipe[2] = {-1, -1}, err_pipe[2];
  // The output pipe is made only when output is read back; otherwise out_pipe stays {-1, -1} and
  // read_both skips it.
  if ((out_fd < 0 && ::pipe(out_pipe) != 0) || ::pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd < 0 ? out_pipe[1] : out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (out_fd < 0) posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Only with out_fd set is SIGPIPE reset to its default and the mask emptied, so a child writing
  // to a reader that has gone ends by SIGPIPE.
  if (out_fd >= 0) {
    sigset_t default_signals, none;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &default_signals);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_strings;
  // The child's environment is the current one with env appended in order, so an extra NAME=VALUE
  // comes after any existing entry of that name.
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const auto& e : env) env_strings.push_back(e);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  // args[0] is taken as a path as it stands, since posix_spawn does not search PATH.
  const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent closes its write ends, so read_both sees EOF once the child's copies are closed.
  if (out_fd < 0) ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  // rc is an error number, which strerror turns into the message.
  if (rc != 0) {
    if (out_fd < 0) ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  child_result r;
  read_both(out_pipe[0], err_pipe[0], r.out, r.err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // exit_status stays -1 and signal stays 0 unless the matching case holds.
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}
} // namespace

child_result run_child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  return spawn_child(argv, env, -1);
}

child_result run_child_with_output(const std::vector<std::string>& argv, int out_fd) {
  return spawn_child(argv, {}, out_fd);
}

output_capture::output_capture() {
  // mkstemp fills in the XXXXXX in place; unlinking the file at once leaves it reachable only
  // through fd_, and it disappears when fd_ is closed.
  char name[] = "/tmp/capture-XXXXXX";
  fd_ = ::mkstemp(name);
  if (fd_ < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(name);
  kernel::standard_output().try_flush();
  kernel::standard_output().set_fd(fd_);
}

output_capture::~output_capture() {
  kernel::standard_output().discard();
  kernel::standard_output().set_fd(1);
  ::close(fd_);
}

std::string output_capture::text() {
  kernel::standard_output().try_flush();
  std::string s;
  char buf[65536];
  ssize_t n;
  off_t at = 0;
  // pread from offset 0 leaves fd_'s own offset unchanged, so each call to text returns everything
  // written so far.
  while ((n = ::pread(fd_, buf, sizeof buf, at)) > 0) {
    s.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
  return s;
}

namespace {
const kernel::type_info test_entity{kernel::info_kind::entity, "test_top", &kernel::library_work};
const kernel::type_info test_arch{kernel::info_kind::architecture, "test", &test_entity};
} // namespace

fresh_kernel::fresh_kernel(std::size_t package_capacity) {
  test_support::clear_elaboration_flags();
  top_ = static_cast<kernel::instance*>(sim_.allocate_zeroed(sizeof(kernel::instance)));
  top_->info = &test_arch;
  sim_.register_top(package_capacity, test_arch, *top_);
}

std::string write_temp_file(const std::string& text) {
  char name[] = "/tmp/vectors-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) throw std::runtime_error("write failed");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  temp_files().emplace_back(name);
  return name;
}

void remove_temp_files() {
  for (const auto& f : temp_files()) ::unlink(f.c_str());
  temp_files().clear();
}

const std::string& sandbox_unavailable(const std::string& script_path) {
  // Cache keyed by script path, so each script's --check runs once per process.
  static std::map<std::string, std::string> reasons;
  auto it = reasons.find(script_path);
  if (it == reasons.end()) {
    // The sandbox's own check places a file and looks for it, and says why it cannot.
    const auto r = run_child({script_path, "--check"});
    std::string why;
    // Only a non-zero exit gives a reason: the first line of standard error, so "first\nsecond"
    // gives "first".
    if (r.exit_status != 0) why = r.err.substr(0, r.err.find('\n'));
    it = reasons.emplace(script_path, std::move(why)).first;
  }
  // The reference stays valid because map entries never move on later inserts.
  return it->second;
}

} // namespace test_support
