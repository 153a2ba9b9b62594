#include "kernel/textio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/elaboration.h"
#include "kernel/messages.h"
#include "kernel/output.h"
#include "kernel/simulator.h"

namespace kernel {

text_file::~text_file() {
  close();
  delete[] buffer_;
}

void text_file::open(std::string_view path) {
  close();
  const std::string name(path);
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) cannot_open_file(path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    cannot_open_file(path);
  }
  fd_ = fd;
  if (buffer_ == nullptr) buffer_ = new char[buffer_size];
  begin_ = end_ = 0;
  eof_ = false;
}

bool text_file::fill() {
  if (eof_ || fd_ < 0) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, buffer_size);
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the file: what was read stays read, nothing is invented.
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
}

bool text_file::at_end() { return begin_ == end_ && !fill(); }

void text_file::read_line(line& l) {
  std::string& out = l.storage();
  out.clear();
  l.rewind();
  for (;;) {
    if (begin_ == end_ && !fill()) return;  // last line without a line end
    const char* start = buffer_ + begin_;
    const std::size_t avail = end_ - begin_;
    // Find the first LF or CR in what is buffered.
    const char* stop = nullptr;
    for (std::size_t i = 0; i < avail; ++i) {
      if (start[i] == '\n' || start[i] == '\r') {
        stop = start + i;
        break;
      }
    }
    if (stop == nullptr) {
      out.append(start, avail);
      begin_ = end_;
      continue;
    }
    out.append(start, static_cast<std::size_t>(stop - start));
    begin_ += static_cast<std::size_t>(stop - start) + 1;
    // A CR followed by LF is one line end; the LF may be in the next buffer load.
    if (*stop == '\r' && (begin_ < end_ || fill()) && buffer_[begin_] == '\n') ++begin_;
    return;
  }
}

void text_file::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  begin_ = end_ = 0;
  eof_ = false;
}

void write_line_output(line& l) {
  standard_output().write_line(l.view());
  l.clear();
}

namespace {
const type_info textio_info{info_kind::package, "textio", &library_std};
elaboration_flag textio_flag;
} // namespace

void textio_elaborate() {
  if (textio_flag.test_and_set()) return;
  sim().register_package(textio_info);
}

} // namespace kernel
