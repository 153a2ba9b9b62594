// The buffered standard output that the design's lines and every kernel message share.
#pragma once

#include <string_view>

namespace kernel {

class output_stream {
public:
  // Appends bytes; flushes when the buffer is full. A failed write is "text_write failed".
  void write(std::string_view text);
  void write_line(std::string_view text) {
    write(text);
    write(std::string_view("\n", 1));
  }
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
  static constexpr std::size_t capacity = 1 << 16;
  int fd_ = 1;
  std::size_t used_ = 0;
  char buffer_[capacity];
};

// The one standard output stream of the program.
output_stream& standard_output();

} // namespace kernel
