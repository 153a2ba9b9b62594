// The main job's runner: builds the programs (when asked), runs each of the build's list and sums
// up, waiting for output, children and signals in one loop.
//
//   run_benches [--build] [--lock FD] [--tmp DIR] [--sandbox SCRIPT FIXED] REPO BUILD_DIR
//
// run_benches.sh checks the command line, takes the build folder's lock (on descriptor FD),
// says what it builds and builds this program, then hands over to it with exec. --build builds the
// list's programs first, with their compilers' temporary files in a folder of the run's own in DIR,
// and then keeps the lock shared while the programs run. --sandbox runs each program through the
// sandbox script, with this checkout's vector file at the fixed path the program reads (below
// FIXED, where the programs' checkout is; below REPO, this one).
//
// Signals are blocked everywhere except inside the loop's ppoll, so each one is taken at a
// point where the runner knows exactly what runs: a first SIGINT, SIGTERM or SIGHUP sends the
// running step SIGTERM and waits for it, passing on its report to its last line; a second one
// kills the step at once. The run then ends by the first signal. SIGTSTP (Ctrl-Z) stops every
// process of the step and then the runner; when the runner is continued it continues them.
//
// A step runs in a session of its own under a leader, a forked copy of this program that does
// nothing but wait: when the runner goes, even by SIGKILL, its parent-death signal (SIGUSR1, also
// the runner's way to end a step at once) makes the leader kill every process of the session
// and remove the step's temporary folder.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// --- Signals ---------------------------------------------------------------------------------

// The signals that end a run. The loop also takes Ctrl-Z (SIGTSTP) and a child's end (SIGCHLD).
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t ending_count = 0; // how many ending signals have come
volatile sig_atomic_t first_ending = 0; // the first of them
volatile sig_atomic_t stop_asked = 0;   // a SIGTSTP not yet acted on

void on_ending(int sig) {
  if (ending_count == 0) first_ending = sig;
  if (ending_count < 2) ending_count = ending_count + 1;
}
void on_stop(int) {
  stop_asked = 1;
}
void on_child(int) {}

sigset_t original_mask; // the mask this program started with, restored for each command
sigset_t loop_mask;     // the mask inside ppoll: the loop's signals let through
bool pipe_was_ignored = false;

void handle(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void set_up_signals() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int sig : ending_signals) sigaddset(&blocked, sig);
  // SIGUSR1 is never taken here: it stays blocked for a step's leader, which waits for it.
  for (const int sig : {SIGTSTP, SIGCHLD, SIGUSR1}) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &original_mask);
  loop_mask = original_mask;
  for (const int sig : ending_signals) {
    // A signal that the run was started with ignored (nohup, a background job) stays ignored.
    struct sigaction old = {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    handle(sig, on_ending);
    sigdelset(&loop_mask, sig);
  }
  struct sigaction old = {};
  sigaction(SIGTSTP, nullptr, &old);
  if (old.sa_handler != SIG_IGN) {
    handle(SIGTSTP, on_stop);
    sigdelset(&loop_mask, SIGTSTP);
  }
  handle(SIGCHLD, on_child);
  sigdelset(&loop_mask, SIGCHLD);
  // A write to a standard output whose reader has gone fails instead of ending the run.
  sigaction(SIGPIPE, nullptr, &old);
  pipe_was_ignored = old.sa_handler == SIG_IGN;
  signal(SIGPIPE, SIG_IGN);
}

void mask(int how, int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(how, &set, nullptr);
}

// Ends this program by sig, as its default action does.
[[noreturn]] void end_by(int sig) {
  signal(sig, SIG_DFL);
  mask(SIG_UNBLOCK, sig);
  raise(sig);
  _exit(128 + sig);
}

// --- A step: a command in a session of its own ----------------------------------------------

struct command {
  std::vector<std::string> argv;
  int out_fd = STDOUT_FILENO; // the command's standard output
  std::string tmp_base;       // when set, TMPDIR is a folder of the step's own in it
};

// The state of a process, from /proc/PID/stat ("PID (COMMAND) STATE ..."; the command may hold
// any character, a ')' too); 0 when it has gone.
char state_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Sends sig to every process of the session sid but its leader. SIGSTOP and SIGKILL go on until
// every one has stopped or ended: a process forked meanwhile is found by a later pass, and a
// stopped or killed one forks no more.
void signal_session(pid_t sid, int sig) {
  const bool until_done = sig == SIGSTOP || sig == SIGKILL;
  for (int pass = 0; pass < 10000; ++pass) {
    bool acted = false;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return;
    while (const dirent* entry = readdir(proc)) {
      char* end = nullptr;
      const long number = std::strtol(entry->d_name, &end, 10);
      const auto pid = static_cast<pid_t>(number);
      if (end == entry->d_name || *end != '\0' || pid == sid || getsid(pid) != sid) continue;
      const char state = state_of(pid);
      if (state == 0 || state == 'Z' || state == 'X') continue;
      if (sig == SIGSTOP && (state == 'T' || state == 't')) continue;
      if (kill(pid, sig) == 0) acted = true;
    }
    closedir(proc);
    if (!until_done || !acted) return;
    sched_yield();
  }
}

// The leader of a step: makes the session, runs the command and waits. Tells the runner on
// ready_fd once the command is in the session, so that a signal to the session reaches it.
[[noreturn]] void lead(const command& cmd, pid_t runner, int ready_fd) {
  setsid();
  prctl(PR_SET_PDEATHSIG, SIGUSR1);
  if (getppid() != runner) _exit(1);
  std::string tmp;
  if (!cmd.tmp_base.empty()) {
    std::string name = cmd.tmp_base + "/run_benches.XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
      std::fprintf(stderr, "run_benches: cannot make a temporary folder in %s\n",
                   cmd.tmp_base.c_str());
      _exit(1);
    }
    tmp = name;
  }
  const auto remove_tmp = [&tmp] {
    std::error_code ignored;
    if (!tmp.empty()) std::filesystem::remove_all(tmp, ignored);
  };
  const pid_t child = fork();
  if (child == 0) {
    if (!tmp.empty()) setenv("TMPDIR", tmp.c_str(), 1);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    if (cmd.out_fd != STDOUT_FILENO) dup2(cmd.out_fd, STDOUT_FILENO);
    if (!pipe_was_ignored) signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &original_mask, nullptr);
    std::vector<char*> argv;
    for (const auto& arg : cmd.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "run_benches: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  if (child < 0) {
    remove_tmp();
    _exit(1);
  }
  if (cmd.out_fd != STDOUT_FILENO) close(cmd.out_fd);
  const char ready = 1;
  (void)!write(ready_fd, &ready, 1);
  close(ready_fd);
  sigset_t wanted;
  sigemptyset(&wanted);
  sigaddset(&wanted, SIGCHLD);
  sigaddset(&wanted, SIGUSR1);
  for (;;) {
    siginfo_t info;
    if (sigwaitinfo(&wanted, &info) < 0) continue;
    // The runner has gone, or wants the step ended at once: every other process of the
    // session is killed before the folder is removed, so that none writes there after.
    if (info.si_signo == SIGUSR1) {
      signal_session(getpid(), SIGKILL);
      remove_tmp();
      _exit(1);
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      remove_tmp();
      _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
  }
}

// --- The run ---------------------------------------------------------------------------------

// Counts a report's lines as they pass: its case lines and its summary.
class report_counter {
public:
  void add(std::string_view bytes) {
    for (;;) {
      const auto lf = bytes.find('\n');
      take(bytes.substr(0, lf));
      if (lf == std::string_view::npos) return;
      end_line();
      bytes.remove_prefix(lf + 1);
    }
  }
  // The report has ended: a last line without its LF counts too.
  void finish() {
    if (!line_.empty() || long_line_) end_line();
  }
  unsigned long long cases() const { return cases_; }
  // SUCCESS, the N of "N TEST(S) FAILED", or empty when the report has no summary block.
  const std::string& summary() const { return summary_; }

private:
  // A line longer than this is neither a case nor a summary line, and is not kept.
  static constexpr std::size_t longest_line = 1 << 20;
  void take(std::string_view part) {
    if (long_line_ || line_.size() + part.size() > longest_line) {
      long_line_ = true;
      line_.clear();
      return;
    }
    line_.append(part);
  }
  void end_line() {
    if (!long_line_) classify(line_);
    line_.clear();
    long_line_ = false;
  }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }
  // "   N: Expeced: ... Actual: ...  [OK]" (or [FAIL]), N an integer; " *SUCCESS";
  // " *N TEST(S) FAILED".
  void classify(std::string_view line) {
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) return;
    std::string_view rest = line.substr(i);
    if (rest == "SUCCESS") {
      summary_ = "SUCCESS";
      return;
    }
    const std::size_t digits_at = rest.starts_with('-') ? 1 : 0;
    std::size_t digits_end = digits_at;
    while (digits_end < rest.size() && is_digit(rest[digits_end])) ++digits_end;
    if (digits_end == digits_at) return;
    const std::string_view after = rest.substr(digits_end);
    if (digits_at == 0 && after == " TEST(S) FAILED") {
      summary_ = std::string(rest.substr(0, digits_end));
      return;
    }
    constexpr std::string_view expected = ": Expeced:";
    if (!after.starts_with(expected)) return;
    const std::string_view body = after.substr(expected.size());
    const std::size_t last = body.find_last_not_of(' ');
    if (last == std::string_view::npos) return;
    const std::string_view trimmed = body.substr(0, last + 1);
    std::size_t mark;
    if (trimmed.ends_with("  [OK]")) {
      mark = trimmed.size() - 6;
    } else if (trimmed.ends_with("  [FAIL]")) {
      mark = trimmed.size() - 8;
    } else {
      return;
    }
    const std::size_t actual = body.find(" Actual:");
    if (actual == std::string_view::npos || actual + 8 > mark) return;
    ++cases_;
  }
  std::string line_;
  bool long_line_ = false;
  unsigned long long cases_ = 0;
  std::string summary_;
};

class runner {
public:
  // Appends text to what goes to standard output.
  void print(std::string_view text) { pending_.append(text); }
  // Writes out what is pending (unless the report is lost, or a second signal came).
  void flush() {
    step_ = {};
    loop();
  }
  // Runs cmd as a step, its standard output to this program's (report == nullptr) or counted
  // into *report on its way there. Returns the step's exit status, 128+N for a signal N.
  int run(command cmd, report_counter* report) {
    int ready[2];
    int out[2] = {-1, -1};
    if (pipe2(ready, O_CLOEXEC) != 0) fail("cannot make a pipe");
    if (report != nullptr) {
      if (pipe2(out, O_CLOEXEC) != 0) fail("cannot make a pipe");
      cmd.out_fd = out[1];
    }
    const pid_t runner_pid = getpid();
    const pid_t pid = fork();
    if (pid < 0) fail("cannot start a process");
    if (pid == 0) {
      close(ready[0]);
      if (out[0] >= 0) close(out[0]);
      lead(cmd, runner_pid, ready[1]);
    }
    close(ready[1]);
    if (out[1] >= 0) close(out[1]);
    // The leader tells as soon as its command is in its session; EOF if it failed first.
    char byte;
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    step_ = {pid, out[0], report};
    loop();
    return step_.status;
  }
  bool lost() const { return lost_; }
  // Waits up to a tenth of a second, taking the signals that come meanwhile.
  void pause() {
    take_signals();
    const timespec tenth = {0, 100'000'000};
    ppoll(nullptr, 0, &tenth, &loop_mask);
    take_signals();
  }
  // The run ends here, by a signal that came, if one did.
  void end_if_signalled() {
    if (ending_count > 0) end_by(first_ending);
  }

  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "run_benches: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
  }

private:
  struct step_state {
    pid_t leader = -1;  // the step's leader while it runs, else -1
    int report_fd = -1; // the read end of its report while it is open, else -1
    report_counter* report = nullptr;
    int status = 0;
    bool terminated = false; // sent SIGTERM
    bool killed = false;     // its leader told to kill it at once
  };

  // Stops every process of the step, then this program; continues them when it is continued.
  void stop_all() {
    stop_asked = 0;
    if (step_.leader > 0) signal_session(step_.leader, SIGSTOP);
    signal(SIGTSTP, SIG_DFL);
    mask(SIG_UNBLOCK, SIGTSTP);
    raise(SIGTSTP);
    mask(SIG_BLOCK, SIGTSTP);
    handle(SIGTSTP, on_stop);
    if (step_.leader > 0) signal_session(step_.leader, SIGCONT);
  }

  void signal_step(int sig) {
    if (step_.leader > 0 && kill(-step_.leader, sig) != 0) kill(step_.leader, sig);
  }

  // Acts on the signals that came: the first ending signal asks the step to end, the second
  // ends it at once.
  void take_signals() {
    if (stop_asked) stop_all();
    if (ending_count >= 1 && !step_.terminated) {
      step_.terminated = true;
      signal_step(SIGTERM);
    }
    if (ending_count >= 2 && !step_.killed) {
      step_.killed = true;
      if (step_.leader > 0) kill(step_.leader, SIGUSR1);
      // Nothing more is written: the reader may never take it.
      pending_.clear();
      abandoned_ = true;
    }
  }

  // The bytes of pending_ that may go out now: all of them once the report is closed, else up
  // to its last LF, so that an interrupted run never ends in part of a line.
  std::size_t writable() const {
    if (abandoned_ || lost_) return 0;
    if (step_.report_fd < 0 && step_.leader < 0) return pending_.size();
    const auto lf = pending_.rfind('\n');
    return lf == std::string::npos ? 0 : lf + 1;
  }

  void write_out() {
    // A pipe that polls writable takes PIPE_BUF bytes without blocking, and a terminal (which
    // polls writable while it has a little room) a few hundred, so the loop stays free to take
    // signals while a slow reader, or a terminal that Ctrl-S holds, keeps the run waiting.
    const std::size_t n = std::min<std::size_t>(writable(), chunk_);
    const ssize_t done = write(STDOUT_FILENO, pending_.data(), n);
    if (done > 0) {
      pending_.erase(0, static_cast<std::size_t>(done));
    } else if (done < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      lose_report();
    }
  }

  void lose_report() {
    if (!lost_) std::fputs("run_benches: cannot write the report to standard output\n", stderr);
    lost_ = true;
    pending_.clear();
    if (!step_.terminated) {
      step_.terminated = true;
      signal_step(SIGTERM);
    }
  }

  void read_report() {
    char chunk[1 << 16];
    const ssize_t n = read(step_.report_fd, chunk, sizeof chunk);
    if (n > 0) {
      const std::string_view bytes(chunk, static_cast<std::size_t>(n));
      step_.report->add(bytes);
      if (!abandoned_ && !lost_) pending_.append(bytes);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      close(step_.report_fd);
      step_.report_fd = -1;
      step_.report->finish();
    }
  }

  void reap() {
    int status = 0;
    if (step_.leader > 0 && waitpid(step_.leader, &status, WNOHANG) == step_.leader) {
      step_.leader = -1;
      step_.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
  }

  // Runs until the step has ended, its report has closed and what may go out has gone out.
  // Without a step, an ending signal ends the run once the whole lines pending are written.
  void loop() {
    for (;;) {
      take_signals();
      reap();
      const bool step_running = step_.leader > 0 || step_.report_fd >= 0;
      const std::size_t out = writable();
      if (!step_running && (out == 0 || (ending_count >= 2))) return;
      pollfd fds[2];
      nfds_t count = 0;
      // Reads no further while much is pending: a slow reader holds the program back.
      if (step_.report_fd >= 0 && pending_.size() < (1 << 16)) {
        fds[count++] = {step_.report_fd, POLLIN, 0};
      }
      if (out > 0) fds[count++] = {STDOUT_FILENO, POLLOUT, 0};
      if (ppoll(fds, count, nullptr, &loop_mask) <= 0) continue;
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        if (fds[i].fd == STDOUT_FILENO) {
          write_out();
        } else {
          read_report();
        }
      }
    }
  }

  step_state step_;
  std::size_t chunk_ = isatty(STDOUT_FILENO) ? 256 : PIPE_BUF;
  std::string pending_;
  bool lost_ = false;
  bool abandoned_ = false;
};

struct program {
  std::string name, kind, vectors, binary;
};

// The build's list of the programs: one line each, name, kind, vector path and binary
// (relative to the build folder), separated by tabs.
std::vector<program> read_list(const std::string& build) {
  std::vector<program> programs;
  std::ifstream list(build + "/bench_programs.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
      const auto tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (fields.size() < 4 || fields[0].empty()) continue;
    programs.push_back({fields[0], fields[1], fields[2], build + "/" + fields[3]});
  }
  return programs;
}

std::string row(std::string_view name, std::string_view cases, std::string_view failed,
                std::string_view result) {
  char text[512];
  std::snprintf(text, sizeof text, "%-8.*s %6.*s %6.*s  %.*s\n", static_cast<int>(name.size()),
                name.data(), static_cast<int>(cases.size()), cases.data(),
                static_cast<int>(failed.size()), failed.data(), static_cast<int>(result.size()),
                result.data());
  return text;
}

[[noreturn]] void usage() {
  std::fputs("usage: run_benches [--build] [--lock FD] [--tmp DIR] [--sandbox SCRIPT FIXED] "
             "REPO BUILD_DIR\n",
             stderr);
  std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
  set_up_signals();
  bool build_first = false;
  int lock_fd = -1;
  std::string tmp_base, sandbox, fixed_checkout;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--build") {
      build_first = true;
    } else if (arg == "--sandbox" && i + 2 < argc) {
      sandbox = argv[++i];
      fixed_checkout = argv[++i];
    } else if ((arg == "--lock" || arg == "--tmp") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--lock") {
        lock_fd = std::atoi(value.c_str());
      } else {
        tmp_base = value;
      }
    } else {
      break;
    }
  }
  if (argc - i != 2) usage();
  const std::string repo = argv[i], build = argv[i + 1];
  // The lock stays with this run, not with the commands it starts.
  if (lock_fd >= 0) fcntl(lock_fd, F_SETFD, FD_CLOEXEC);

  runner run;
  const auto say = [&run](const std::string& text) { run.print("run_benches: " + text + "\n"); };
  std::vector<program> programs = read_list(build);
  if (build_first) {
    command cmd{{"cmake", "--build", build, "--target"}, STDOUT_FILENO, tmp_base};
    for (const auto& p : programs) cmd.argv.push_back(p.name);
    const int status = run.run(cmd, nullptr);
    run.end_if_signalled();
    if (status != 0) {
      say("the build failed");
      run.flush();
      if (!run.lost()) run.end_if_signalled();
      return 1;
    }
    // The programs are built: other runs may now run them too, and none may relink them. The
    // change to a shared lock is not atomic, so a build that takes the lock between is waited
    // for.
    while (lock_fd >= 0 && flock(lock_fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      run.pause();
      run.end_if_signalled();
    }
  }
  for (const auto& p : programs) {
    if (access(p.binary.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "run_benches: %s has no built %s\n", build.c_str(),
                   std::filesystem::path(p.binary).filename().c_str());
      return 1;
    }
  }

  std::string rows;
  std::vector<std::string> failed_programs;
  for (const auto& p : programs) {
    run.print("== " + p.name + " (" + p.kind + " gate)\n");
    command cmd;
    if (!sandbox.empty()) {
      std::string source = p.vectors;
      if (source.starts_with(fixed_checkout)) source = repo + source.substr(fixed_checkout.size());
      cmd.argv = {sandbox, p.vectors, source, p.binary};
    } else {
      cmd.argv = {p.binary};
    }
    report_counter report;
    const int status = run.run(cmd, &report);
    if (run.lost()) return 1;
    run.end_if_signalled();
    const std::string& summary = report.summary();
    std::string failed = summary == "SUCCESS" || summary.empty() ? "-" : summary;
    std::string result;
    if (status > 128) {
      result = "ERROR (signal " + std::to_string(status - 128) + ")";
    } else if (status != 0) {
      result = "ERROR (exit " + std::to_string(status) + ")";
    } else if (summary == "SUCCESS") {
      result = "SUCCESS";
      failed = "0";
    } else if (!summary.empty()) {
      result = "FAILED";
    } else {
      result = "NO SUMMARY";
    }
    rows += row(p.name, std::to_string(report.cases()), failed, result);
    if (result != "SUCCESS") failed_programs.push_back(p.name);
  }
  run.print("\n== summary\n" + row("program", "cases", "failed", "result") + rows);
  if (!failed_programs.empty()) {
    std::string names;
    for (const auto& name : failed_programs) names += (names.empty() ? "" : " ") + name;
    say("no SUCCESS from " + names);
  }
  run.flush();
  if (run.lost()) return 1;
  run.end_if_signalled();
  return failed_programs.empty() ? 0 : 1;
}
