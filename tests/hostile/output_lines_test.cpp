// The standard output stream's whole lines: per write(2), and when a signal ends the program.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kernel/output.h"

namespace {

constexpr std::size_t capacity = kernel::output_stream::capacity;

// The stream writes to a sequenced-packet socket, which keeps each write(2) as one message, so
// the test sees where every write began and ended.
class WritesSeen {
public:
  WritesSeen() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_) != 0) throw std::runtime_error("socket");
    const int size = 4 * capacity;
    ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    reader_ = std::thread([this] {
      std::vector<char> buf(4 * capacity);
      for (;;) {
        const ssize_t n = ::recv(fds_[1], buf.data(), buf.size(), 0);
        if (n <= 0) break;
        writes_.emplace_back(buf.data(), static_cast<std::size_t>(n));
      }
    });
    kernel::standard_output().try_flush();
    kernel::standard_output().set_fd(fds_[0]);
  }
  ~WritesSeen() {
    kernel::standard_output().discard();
    kernel::standard_output().set_fd(1);
    ::close(fds_[1]);
    if (reader_.joinable()) reader_.join();
  }
  // Every write so far, once the stream's buffer is out.
  const std::vector<std::string>& writes() {
    kernel::standard_output().flush();
    ::shutdown(fds_[0], SHUT_WR);
    reader_.join();
    ::close(fds_[0]);
    return writes_;
  }

private:
  int fds_[2];
  std::thread reader_;
  std::vector<std::string> writes_;
};

// Whole lines of 40 bytes that take up used bytes of the buffer, then one line of the length.
struct fill_case {
  const char* name;
  std::size_t used;
  std::size_t length; // of the last line, without its LF
};

const fill_case fill_cases[] = {
    {"LineAndLfFillTheRest", 40 * 1000, capacity - 40 * 1000 - 1},
    {"LineAloneFillsTheRest", 40 * 1000, capacity - 40 * 1000},
    {"LineOneByteTooLong", 40 * 1000, capacity - 40 * 1000 + 1},
    {"LongestLineThatFitsAlone", 40 * 1000, capacity - 1},
    {"LineFillsAnEmptyBuffer", 0, capacity - 1},
};

class WholeLinesPerWrite : public ::testing::TestWithParam<fill_case> {};

TEST_P(WholeLinesPerWrite, NoLineThatFitsTheBufferIsSplit) {
  const fill_case& c = GetParam();
  std::string expected;
  {
    WritesSeen seen;
    for (std::size_t i = 0; i < c.used / 40; ++i) {
      const std::string line(39, static_cast<char>('a' + i % 26));
      kernel::standard_output().write_line(line);
      expected += line + '\n';
    }
    const std::string last(c.length, 'L');
    kernel::standard_output().write_line(last);
    kernel::standard_output().write_line("after");
    expected += last + "\nafter\n";
    std::string all;
    for (const std::string& w : seen.writes()) {
      EXPECT_EQ(w.back(), '\n') << "a write of " << w.size() << " bytes ends inside a line";
      all += w;
    }
    EXPECT_EQ(all, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Buffer, WholeLinesPerWrite, ::testing::ValuesIn(fill_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line begun with write and not yet ended stays in the buffer when room is made, so that it
// goes out whole with its end.
TEST(WholeLinesPerWrite, ALineBegunStaysUntilItsEnd) {
  WritesSeen seen;
  const std::string head(capacity - 100, 'h');
  kernel::standard_output().write_line(head);
  kernel::standard_output().write("begun, ");
  kernel::standard_output().write(std::string(200, 'm'));
  kernel::standard_output().write_line(" ended");
  std::string all;
  for (const std::string& w : seen.writes()) {
    EXPECT_EQ(w.back(), '\n');
    all += w;
  }
  EXPECT_EQ(all, head + "\nbegun, " + std::string(200, 'm') + " ended\n");
}

// The child's side of the signal tests: the stream on fd, the handlers installed.
void start_child(int fd) {
  kernel::standard_output().discard();
  kernel::standard_output().set_fd(fd);
  kernel::install_signal_handlers();
}

std::string numbered_line(std::size_t i) {
  std::string s = "line " + std::to_string(i);
  s.resize(39, '.');
  return s;
}

std::string read_all(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

// Forks a child that runs body with the stream on a pipe; returns its output and status.
template <typename Body> std::pair<std::string, int> in_child(Body body, int pipe_size = 0) {
  int p[2];
  if (::pipe(p) != 0) throw std::runtime_error("pipe");
  if (pipe_size > 0) ::fcntl(p[1], F_SETPIPE_SZ, pipe_size);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    start_child(p[1]);
    body();
    ::_exit(0);
  }
  ::close(p[1]);
  std::string out = read_all(p[0]);
  ::close(p[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {out, status};
}

struct held_case {
  const char* name;
  int signal;
  std::size_t lines; // whole lines written before the signal; many flush on the way
  bool begun;        // a line begun with write, not ended
  // Lines written out before, left in the buffer past the bytes it holds, as a write that is
  // copied but not yet counted leaves them.
  bool stale_past_end;
};

const held_case held_cases[] = {
    {"TermWithLinesInTheBufferOnly", SIGTERM, 100, false, false},
    {"IntAfterManyWrites", SIGINT, 6000, false, false},
    {"HupWithALineBegun", SIGHUP, 6000, true, false},
    {"TermWithStaleBytesPastTheEnd", SIGTERM, 30, false, true},
    {"TermWithNothingHeld", SIGTERM, 0, true, true},
};

class SignalEndsOnAWholeLine : public ::testing::TestWithParam<held_case> {};

std::string stale_line(std::size_t i) {
  return "written out before " + std::to_string(i) + " " + std::string(60, 's');
}

// Every whole line held before the signal comes out, exactly once, and nothing else; the
// status is the signal's.
TEST_P(SignalEndsOnAWholeLine, WritesTheWholeLinesHeldAndNoMore) {
  const held_case& c = GetParam();
  constexpr std::size_t stale_lines = 200;
  const auto [out, status] = in_child([&] {
    kernel::output_stream& s = kernel::standard_output();
    if (c.stale_past_end) {
      for (std::size_t i = 0; i < stale_lines; ++i) s.write_line(stale_line(i));
      s.flush();
    }
    for (std::size_t i = 0; i < c.lines; ++i) s.write_line(numbered_line(i));
    if (c.begun) s.write("a line without its end");
    ::raise(c.signal);
  });
  std::string expected;
  for (std::size_t i = 0; c.stale_past_end && i < stale_lines; ++i) {
    expected += stale_line(i) + '\n';
  }
  for (std::size_t i = 0; i < c.lines; ++i) expected += numbered_line(i) + '\n';
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), c.signal);
}

INSTANTIATE_TEST_SUITE_P(Handler, SignalEndsOnAWholeLine, ::testing::ValuesIn(held_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal the program was started with ignored stays ignored.
TEST(SignalEndsOnAWholeLine, AnIgnoredSignalStaysIgnored) {
  const auto [out, status] = in_child([] {
    ::signal(SIGHUP, SIG_IGN);
    kernel::install_signal_handlers();
    kernel::standard_output().write_line("before");
    ::raise(SIGHUP);
    kernel::standard_output().write_line("after");
    kernel::standard_output().flush();
  });
  EXPECT_EQ(out, "before\nafter\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The child's state letter, and whether a signal waits for it.
char state_of(pid_t pid, bool& signal_pending) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  char state = '?';
  signal_pending = false;
  while (std::getline(in, line)) {
    if (line.rfind("State:", 0) == 0) state = line[7];
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      if (line.find_first_not_of("0\t ", 7) != std::string::npos) signal_pending = true;
    }
  }
  return state;
}

// Waits until the child sleeps with no signal waiting for it: it waits for the pipe.
void wait_until_waiting(pid_t pid) {
  bool pending = true;
  while (state_of(pid, pending) != 'S' || pending) ::sched_yield();
}

// Lines of 40 bytes; the buffer holds this many whole before the next one makes it go out.
constexpr std::size_t lines_per_buffer = capacity / 40;

struct blocked_run {
  pid_t pid;
  int read_end;
};

// A child that writes more lines than its buffer holds into a pipe of one page that is not
// read: it waits in the write of its first full buffer.
blocked_run start_blocked_child() {
  int p[2];
  if (::pipe(p) != 0) throw std::runtime_error("pipe");
  ::fcntl(p[1], F_SETPIPE_SZ, 4096);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(p[0]);
    start_child(p[1]);
    for (std::size_t i = 0; i < 3 * lines_per_buffer; ++i) {
      kernel::standard_output().write_line(numbered_line(i));
    }
    kernel::standard_output().flush();
    ::_exit(0);
  }
  ::close(p[1]);
  wait_until_waiting(pid);
  return {pid, p[0]};
}

// A signal during a write that waits for the reader: the write goes on to its end, which is
// the end of a line, and then the signal ends the program; the lines after it never come.
TEST(SignalDuringAWrite, TheWriteEndsFirstThenTheSignalEndsTheProgram) {
  const blocked_run run = start_blocked_child();
  ::kill(run.pid, SIGTERM);
  const std::string out = read_all(run.read_end);
  ::close(run.read_end);
  int status = 0;
  ::waitpid(run.pid, &status, 0);
  std::string expected;
  for (std::size_t i = 0; i < lines_per_buffer; ++i) expected += numbered_line(i) + '\n';
  EXPECT_EQ(out, expected);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A reader that never reads would hold that write for ever: a second signal ends it at once.
TEST(SignalDuringAWrite, ASecondSignalEndsTheProgramAtOnce) {
  const blocked_run run = start_blocked_child();
  ::kill(run.pid, SIGTERM);
  wait_until_waiting(run.pid); // the first signal is taken, and the write waits again
  ::kill(run.pid, SIGINT);
  int status = 0;
  ::waitpid(run.pid, &status, 0); // the pipe is never read
  ::close(run.read_end);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

} // namespace
