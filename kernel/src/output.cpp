#include "kernel/output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "kernel/messages.h"

namespace kernel {

// Constant-initialised: it is ready before any other object's initialisation could write.
constinit output_stream the_standard_output;

bool output_stream::write_all(const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void output_stream::write(std::string_view text) {
  if (text.size() > capacity - used_) {
    flush();
    if (text.size() >= capacity) {
      if (!write_all(text.data(), text.size())) text_write_failed();
      return;
    }
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void output_stream::flush() {
  if (!try_flush()) text_write_failed();
}

bool output_stream::try_flush() noexcept {
  const bool ok = write_all(buffer_, used_);
  used_ = 0;
  return ok;
}

} // namespace kernel
