#include "kernel/textio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/elaboration.h"
#include "kernel/messages.h"
#include "kernel/output.h"
#include "kernel/simulator.h"
#include "kernel/text_file_scan.h"

namespace kernel {

namespace {

// Whether descriptor other is open on the same file as st, the status of descriptor fd. A
// closed standard output is no file: the open may then have been given its number.
bool same_file(int other, int fd, const struct stat& st) {
  struct stat s;
  return other >= 0 && other != fd && ::fstat(other, &s) == 0 && s.st_dev == st.st_dev &&
         s.st_ino == st.st_ino;
}

// A file that is also the standard output would be read while the run appends to it, its own
// lines coming back as new data without end. The run stops before it has read or written
// anything. Its fatal lines go to standard error instead, so that the file stays as it was;
// when that is the same file too, nowhere.
[[noreturn]] void refuse_own_output(std::string_view path, int fd, const struct stat& st) {
  standard_output().set_fd(same_file(2, fd, st) ? -1 : 2);
  std::string m("cannot read file \"");
  m.append(path).append("\": it is also the standard output");
  throw fatal_error(std::move(m), true);
}

} // namespace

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
  if (S_ISREG(st.st_mode) && same_file(standard_output().fd(), fd, st)) {
    ::close(fd);
    refuse_own_output(path, fd, st);
  }
  fd_ = fd;
  path_ = name;
  // Zero-filled, with room for line_length's look past the last byte read.
  if (buffer_ == nullptr) buffer_ = new char[buffer_size + 8]();
  begin_ = end_ = 0;
  eof_ = false;
}

bool text_file::fill() {
  if (eof_ || fd_ < 0) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, buffer_size);
    if (n < 0 && errno == EINTR) continue;
    // A failed read must not pass for the file's end, or a run would end normally on part of
    // its file.
    if (n < 0) throw fatal_error("cannot read file \"" + path_ + "\"", true);
    if (n == 0) {
      eof_ = true;
      return false;
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
}

namespace {

// The length of the text before the first LF or CR of the avail bytes at start; avail when
// there is none. Reads the bytes eight at a time, so up to 7 bytes past the end (the buffer
// has room for them) take part, but never in the result.
std::size_t line_length(const char* start, std::size_t avail) {
  for (std::size_t at = 0; at < avail; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, start + at, sizeof word);
    if (const std::size_t end = first_line_end(word); end < 8) return std::min(avail, at + end);
  }
  return avail;
}

} // namespace

void text_file::read_line(line& l) {
  l.clear();
  if (begin_ == end_ && !fill()) return;
  const char* const start = buffer_ + begin_;
  const std::size_t length = line_length(start, end_ - begin_);
  if (length == end_ - begin_) return read_long_line(l);
  const bool cr = start[length] == '\r';
  begin_ += length + 1;
  // A CR that is the load's last byte: whether a LF follows is known only from the next load,
  // below. Otherwise a CR takes the byte after it only when it is a LF, so that a CR LF ending
  // the load leaves the next load's first line, empty or not, untouched.
  const bool cr_ends_load = cr && begin_ == end_;
  if (cr && !cr_ends_load && buffer_[begin_] == '\n') ++begin_;
  if (begin_ < end_) {
    l.borrow(start, length);
    return;
  }
  // The line ends the buffer load. The next load overwrites the buffer, and at_end makes
  // it (as does a CR's look for its LF here), so the line keeps its own copy.
  l.assign(std::string_view(start, length));
  if (cr_ends_load) take_lf_after_cr();
}

void text_file::read_long_line(line& l) {
  for (;;) {
    l.append(std::string_view(buffer_ + begin_, end_ - begin_));
    begin_ = end_;
    if (!fill()) return; // last line without a line end
    const char* const start = buffer_ + begin_;
    const std::size_t length = line_length(start, end_ - begin_);
    if (length == end_ - begin_) continue;
    l.append(std::string_view(start, length));
    begin_ += length + 1;
    if (start[length] == '\r') take_lf_after_cr();
    return;
  }
}

void text_file::take_lf_after_cr() {
  if ((begin_ < end_ || fill()) && buffer_[begin_] == '\n') ++begin_;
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
