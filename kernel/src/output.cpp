#include "kernel/output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <poll.h>
#include <unistd.h>

#include "kernel/messages.h"

namespace kernel {

// Constant-initialised: it is ready before any other object's initialisation could write.
constinit output_stream the_standard_output;

namespace {

// At every normal end of the program, a return from main or a call of exit, in a simulation
// or not, what is buffered is written out, as the end of a run writes it. This is an ELF
// destructor function of the program, which the C library runs after every object's
// destructor and every exit handler (those registered during the exit too) and before it
// flushes its own streams; of priority 101, the last to run of those a program may give, it
// runs after the program's own destructor functions of any other. So the lines that any
// object's destructor or exit handler prints are written too, whatever the objects'
// priorities and the link order. The fatal path has written or dropped its lines already,
// and a signal's handler ends the program without coming here.
//
// The C streams are flushed first: the library's write may end the program, by the status
// below or by SIGPIPE when standard output's reader has gone, and what the program wrote to
// its other files is then kept. A write that fails makes the exit status 1, as a failed
// write does in a run; with nothing buffered, nothing is written.
[[gnu::destructor(101)]] void flush_at_exit() {
  std::fflush(nullptr);
  if (!the_standard_output.try_flush()) ::_exit(1);
}

// A failed write of the standard output throws fatal_error("text_write failed") to the code
// that wrote. Where nothing catches it, as when an object's destructor or an exit handler
// prints while the program exits, std::terminate is called; this handler, installed at the
// first failed write, then ends the program as a failed write at its normal end does: the C
// streams are flushed and the exit status is 1. Any other reason for std::terminate goes to
// the handler that was installed before.
std::terminate_handler terminate_before = nullptr;

[[noreturn]] void terminate_on_failed_write() noexcept {
  try {
    if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const fatal_error& e) {
    if (std::string_view(e.what()) == "text_write failed") {
      std::fflush(nullptr);
      ::_exit(1);
    }
  } catch (...) {
  }
  if (terminate_before != nullptr) terminate_before();
  std::abort();
}

[[noreturn]] void write_failed() {
  if (std::get_terminate() != terminate_on_failed_write) {
    terminate_before = std::set_terminate(terminate_on_failed_write);
  }
  text_write_failed();
}

} // namespace

// How a signal ends the program on a whole line.
//
// The main code changes the buffer in two ways only: it appends bytes past used_ and then
// counts them with a release store, always a whole line at a time; and, inside a write (while
// writing_ is set), it writes bytes out and moves the rest to the front. So when no write is
// under way, the bytes before used_ are finished and stay put, and the handler may write them
// out itself with write(2), up to the last LF. It then ends the program and never returns, so
// the main code never finds its buffer changed behind it.
//
// While a write is under way the handler must not write: the write it interrupted may have put
// out part of its bytes, and how many is known only to the main code once write(2) returns.
// So the handler records the signal and returns; the write goes on to its end (an interrupted
// write(2) or poll(2) is simply retried), which is always the end of a line, and the program
// then ends by the recorded signal. Nothing that was committed is lost and no line is torn.
//
// A reader that never reads would keep that write, and so the program, waiting for ever; a
// second signal therefore ends the program at once, as does a signal while the handler's own
// write waits. Handlers run with SA_NODEFER so that the second signal reaches them then.
namespace {

std::atomic<int> pending_signal = 0;       // a signal that came during a write, acted on after it
std::atomic<bool> handler_writing = false; // a handler is writing the last lines

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Ends the program by sig with its default action. Async-signal-safe.
[[noreturn]] void end_by(int sig) noexcept {
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig); // not reached: the default action of these signals ends the process
}

// Writes all size bytes to fd. A descriptor that would block (non-blocking, with a slow
// reader) is waited on until it takes bytes again; an interrupted call is retried. Only a real
// error fails. Async-signal-safe.
bool write_fully(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      pollfd p = {fd, POLLOUT, 0};
      // A hang-up or an error shows in the next write, which then fails for real.
      while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR) return false;
      }
      continue;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void on_signal(int sig) {
  const int saved_errno = errno;
  if (pending_signal.load() != 0 || handler_writing.load()) end_by(sig);
  if (the_standard_output.writing()) {
    pending_signal.store(sig);
    errno = saved_errno;
    return;
  }
  handler_writing.store(true);
  the_standard_output.write_whole_lines_from_handler();
  end_by(sig);
}

} // namespace

std::size_t output_stream::whole_lines(std::size_t used) const noexcept {
  while (used > 0 && buffer_[used - 1] != '\n') --used;
  return used;
}

bool output_stream::write_whole_lines_from_handler() noexcept {
  const std::size_t used = used_.load(std::memory_order_acquire);
  return write_fully(fd(), buffer_, whole_lines(used));
}

bool output_stream::send(std::size_t count, std::string_view piece,
                         std::string_view last) noexcept {
  writing_.store(true, std::memory_order_relaxed);
  // Keeps the buffer's changes below inside the span that the handler sees as a write.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const int to = fd();
  bool ok = write_fully(to, buffer_, count);
  if (ok) ok = write_fully(to, piece.data(), piece.size());
  if (ok) ok = write_fully(to, last.data(), last.size());
  const std::size_t used = used_.load(std::memory_order_relaxed);
  std::memmove(buffer_, buffer_ + count, used - count);
  used_.store(used - count, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  writing_.store(false, std::memory_order_relaxed);
  if (const int sig = pending_signal.load()) end_by(sig);
  return ok;
}

std::size_t output_stream::send_whole_lines() {
  if (const std::size_t lines = whole_lines(used_.load(std::memory_order_relaxed)); lines > 0) {
    if (!send(lines)) write_failed();
  }
  return used_.load(std::memory_order_relaxed);
}

void output_stream::write(std::string_view text) {
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (text.size() > capacity - used) {
    used = send_whole_lines();
    if (text.size() > capacity - used) {
      // A line longer than the buffer: its start in the buffer and text go out now.
      if (!send(used, text)) write_failed();
      return;
    }
  }
  std::memcpy(buffer_ + used, text.data(), text.size());
  used_.store(used + text.size(), std::memory_order_release);
}

void output_stream::write_line_slow(std::string_view text) {
  const std::size_t used = send_whole_lines();
  if (text.size() < capacity - used) {
    write_line(text);
    return;
  }
  // Longer than the buffer: the line, from its start in the buffer to its LF, goes out now.
  if (!send(used, text, std::string_view("\n", 1))) write_failed();
}

void output_stream::flush() {
  if (!try_flush()) write_failed();
}

bool output_stream::try_flush() noexcept {
  return send(used_.load(std::memory_order_relaxed));
}

void install_signal_handlers() noexcept {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old = {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // Started with the signal ignored (nohup, a background job): it stays ignored.
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER;
    ::sigaction(sig, &sa, nullptr);
  }
}

} // namespace kernel
