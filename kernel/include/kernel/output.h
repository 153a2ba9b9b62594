// The buffered standard output that the design's lines and every kernel message share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace kernel {

// The buffer goes out in whole lines: when it has to make room it writes up to its last line
// feed and keeps a line begun but not yet ended, so a line that fits in the buffer always goes
// out in one write(2). Only a line longer than the buffer goes out in pieces.
//
// Everything that a signal handler reads (the count of bytes used, the descriptor, whether a
// write is under way) is a lock-free atomic; the bytes before used_ are never changed except
// inside a write, where the handler does not read them (see install_signal_handlers).
class output_stream {
public:
  static constexpr std::size_t capacity = 1 << 16; // bytes buffered before a write
  // Appends bytes; makes room when the buffer is full. A failed write is "text_write failed".
  void write(std::string_view text);
  void write_line(std::string_view text) {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    // The line and its LF fit: they are copied, and only then counted as used, so that a
    // signal handler never sees part of them. The test is written so that the compiler sees
    // the copy's bounds (a line of known length that cannot fit skips it), and so finds no
    // copy past the buffer to warn of.
    if (text.size() < capacity && used < capacity - text.size()) {
      std::memcpy(buffer_ + used, text.data(), text.size());
      buffer_[used + text.size()] = '\n';
      used_.store(used + text.size() + 1, std::memory_order_release);
      return;
    }
    write_line_slow(text);
  }
  // Writes out all that is buffered. Raises "text_write failed" on a failed write.
  void flush();
  // Writes out all that is buffered and reports success; never raises. Used on the way out.
  bool try_flush() noexcept;
  // Drops what is buffered (after a failed write, so that the fatal path does not retry it).
  void discard() noexcept { used_.store(0, std::memory_order_relaxed); }
  // The file descriptor written to (1 unless a test redirects it); -1 writes nowhere, every
  // write failing.
  void set_fd(int fd) noexcept { fd_.store(fd, std::memory_order_relaxed); }
  int fd() const noexcept { return fd_.load(std::memory_order_relaxed); }

  // For the signal handler: writes the whole lines buffered with write(2) alone and reports
  // whether they all went out. Async-signal-safe; call only when no write is under way.
  bool write_whole_lines_from_handler() noexcept;
  // True while a write of the buffer or of a long line is under way.
  bool writing() const noexcept { return writing_.load(std::memory_order_relaxed); }

private:
  void write_line_slow(std::string_view text);
  // Makes room by writing out the whole lines buffered; a line begun stays, to go out whole
  // later. Returns the bytes used after. A failed write is "text_write failed".
  std::size_t send_whole_lines();
  // Writes the first count bytes of the buffer, then the pieces, and keeps the rest of the
  // buffer at its front. A signal that comes meanwhile is acted on when it is done.
  bool send(std::size_t count, std::string_view piece = {}, std::string_view last = {}) noexcept;
  // The bytes of the buffer up to and with its last LF among the first used; 0 when none.
  std::size_t whole_lines(std::size_t used) const noexcept;
  std::atomic<int> fd_ = 1;
  std::atomic<std::size_t> used_ = 0;
  std::atomic<bool> writing_ = false;
  // Zero-filled, so that the global is constant-initialised: it lies in zeroed static storage.
  char buffer_[capacity] = {};
};

static_assert(std::atomic<std::size_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// The one standard output stream of the program, which the design's lines and every kernel
// message go through; a global, constant-initialised, so it exists before any other code runs.
//
// At the program's normal end, after every object's destructor and every exit handler, the C
// streams are flushed and then what the stream holds is written out; a failure of that write
// makes the exit status 1. A failed write that throws "text_write failed" where nothing
// catches it (a destructor or an exit handler that prints while the program exits, say) ends
// the program the same way: from the first failed write on, the library's terminate handler
// flushes the C streams and ends with status 1 for that error, and passes any other to the
// terminate handler installed before it. A handler that the program installs later decides
// alone. The stream is for one thread.
extern output_stream the_standard_output;
inline output_stream& standard_output() {
  return the_standard_output;
}

// Makes SIGINT, SIGTERM and SIGHUP end the program on a whole line: the complete lines that
// the standard output holds are written out, never part of one, and the program then ends by
// the signal's default action, so its status says which signal ended it. A signal that the
// program was started with ignored stays ignored. A second signal while the last lines wait for
// a slow reader ends the program at once.
void install_signal_handlers() noexcept;

} // namespace kernel
