// The buffered standard output that the design's lines and every kernel message share.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace kernel {

class output_stream {
public:
  static constexpr std::size_t capacity = 1 << 16; // bytes buffered before a write
  // Appends bytes; flushes when the buffer is full. A failed write is "text_write failed".
  void write(std::string_view text);
  void write_line(std::string_view text) {
    // When the line and its LF both fit, the two writes below would only copy.
    if (text.size() < capacity - used_) {
      std::memcpy(buffer_ + used_, text.data(), text.size());
      used_ += text.size();
      buffer_[used_++] = '\n';
      return;
    }
    write(text);
    write(std::string_view("\n", 1));
  }
  // Room for size bytes that write would take without flushing, or null when they do not
  // fit. The caller writes its bytes there, then calls commit with how many it wrote (at most
  // size): the same as write with those bytes.
  char* room(std::size_t size) noexcept {
    // Written so that for a constant size only used_ is compared.
    return size <= capacity && used_ <= capacity - size ? buffer_ + used_ : nullptr;
  }
  void commit(std::size_t size) noexcept { used_ += size; }
  // Writes out what is buffered. Raises "text_write failed" on a failed write.
  void flush();
  // Writes out what is buffered and reports success; never raises. Used on the way out.
  bool try_flush() noexcept;
  // Drops what is buffered (after a failed write, so that the fatal path does not retry it).
  void discard() noexcept { used_ = 0; }
  // The file descriptor written to (1 unless a test redirects it).
  void set_fd(int fd) noexcept { fd_ = fd; }

private:
  bool write_all(const char* data, std::size_t size) noexcept;
  int fd_ = 1;
  std::size_t used_ = 0;
  // Zero-filled, so that the global is constant-initialised: it lies in zeroed static storage.
  char buffer_[capacity] = {};
};

// The one standard output stream of the program, a global: its lines are written without
// a lookup or a register that holds where it is.
extern output_stream the_standard_output;
inline output_stream& standard_output() {
  return the_standard_output;
}

} // namespace kernel
