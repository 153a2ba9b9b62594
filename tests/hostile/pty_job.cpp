// Runs a command as the foreground job of a terminal of its own, as an interactive shell does,
// to try what Ctrl-Z and fg do to it:
//
//   pty_job STOP_LINE CHECK COMMAND [ARGUMENTS...]
//
// What the job writes to the terminal is copied to standard output, without the terminal's CRs.
// When a line equal to STOP_LINE has appeared, Ctrl-Z is typed on the terminal. Once the job has
// stopped, the shell command CHECK runs; then the job is put in the foreground again and
// continued, as fg does. The exit status is the job's (128+N when signal N ended it), or 1 when
// the job ended without stopping first or CHECK failed.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "pty_job: %s: %s\n", what, std::strerror(errno));
  std::_Exit(1);
}

// The job's status as an exit status.
int status_of(int status) {
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void send(int fd, const std::string& message) {
  const std::string line = message + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) die("write");
}

// The shell: a session of its own with the terminal as its controlling terminal, and the job a
// process group of it in the foreground. Tells the parent on report "stopped" and "ended N";
// after "stopped" it waits for a line on control before it brings the job back.
[[noreturn]] void shell(const char* tty_name, char** command, int report, int control) {
  if (setsid() < 0) die("setsid");
  const int tty = open(tty_name, O_RDWR);
  if (tty < 0) die("open the terminal");
  // A shell that moves the terminal between process groups takes no job-control signal itself.
  for (const int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT}) signal(sig, SIG_IGN);
  const pid_t job = fork();
  if (job < 0) die("fork");
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(tty, getpid());
    for (const int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT}) signal(sig, SIG_DFL);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    if (tty > 2) close(tty);
    close(report);
    close(control);
    execvp(command[0], command);
    die("exec");
  }
  setpgid(job, job);
  tcsetpgrp(tty, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      die("waitpid");
    }
    if (WIFSTOPPED(status)) {
      tcsetpgrp(tty, getpgrp());
      send(report, "stopped");
      char go;
      if (read(control, &go, 1) != 1) die("read the control pipe");
      tcsetpgrp(tty, job);
      kill(-job, SIGCONT);
      continue;
    }
    send(report, "ended " + std::to_string(status_of(status)));
    std::_Exit(0);
  }
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: pty_job STOP_LINE CHECK COMMAND [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const std::string stop_line = argv[1];
  const char* check = argv[2];
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) die("posix_openpt");
  const std::string tty_name = ptsname(master);
  int report[2], control[2];
  if (pipe(report) != 0 || pipe(control) != 0) die("pipe");
  const pid_t shell_pid = fork();
  if (shell_pid < 0) die("fork");
  if (shell_pid == 0) {
    close(master);
    close(report[0]);
    close(control[1]);
    shell(tty_name.c_str(), argv + 3, report[1], control[0]);
  }
  close(report[1]);
  close(control[0]);

  std::string line, reported;
  bool typed = false, stopped = false, check_failed = false, ended = false;
  int job_status = 1;
  bool terminal_open = true;
  while (terminal_open || !ended) {
    pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    const nfds_t count = terminal_open ? 2 : 1;
    pollfd* first = terminal_open ? fds : fds + 1;
    if (poll(first, count, -1) < 0) {
      if (errno == EINTR) continue;
      die("poll");
    }
    if (terminal_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char chunk[4096];
      const ssize_t n = read(master, chunk, sizeof chunk);
      if (n <= 0) {
        // EIO once every process has closed the terminal.
        terminal_open = false;
      } else {
        for (ssize_t i = 0; i < n; ++i) {
          const char c = chunk[i];
          if (c == '\r') continue;
          std::fputc(c, stdout);
          if (c != '\n') {
            line += c;
            continue;
          }
          if (!typed && line == stop_line) {
            const char ctrl_z = 0x1a;
            if (write(master, &ctrl_z, 1) != 1) die("write to the terminal");
            typed = true;
          }
          line.clear();
        }
        std::fflush(stdout);
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char chunk[256];
      const ssize_t n = read(report[0], chunk, sizeof chunk);
      if (n <= 0) {
        ended = true;
        continue;
      }
      reported.append(chunk, static_cast<std::size_t>(n));
      for (auto lf = reported.find('\n'); lf != std::string::npos; lf = reported.find('\n')) {
        const std::string message = reported.substr(0, lf);
        reported.erase(0, lf + 1);
        if (message == "stopped") {
          stopped = true;
          std::fflush(stdout);
          if (std::system(check) != 0) check_failed = true;
          if (write(control[1], "g", 1) != 1) die("write the control pipe");
        } else if (message.starts_with("ended ")) {
          job_status = std::atoi(message.c_str() + 6);
          ended = true;
        }
      }
    }
  }
  waitpid(shell_pid, nullptr, 0);
  if (!stopped) {
    std::fprintf(stderr, "pty_job: the job ended without stopping\n");
    return 1;
  }
  if (check_failed) {
    std::fprintf(stderr, "pty_job: the check failed while the job was stopped\n");
    return 1;
  }
  return job_status;
}
