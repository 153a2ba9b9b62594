// Line-oriented text I/O: lines, text files read line by line, and the standard output file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kernel {

// A growable text line that characters are taken from at the front. Taking a character
// costs O(1): the line keeps a read position instead of moving its contents. Its characters
// are either its own or, after borrow, lent by a reader (a text file's buffer) until the
// line next changes; the reader guarantees they stay put until then.
class line {
public:
  line() = default;
  line(const line& other) { assign(other.view()); }
  line& operator=(const line& other) {
    if (this != &other) {
      const std::string copy(other.view());
      assign(copy);
    }
    return *this;
  }

  bool empty() const { return pos_ == size_; }
  std::size_t size() const { return size_ - pos_; }
  char front() const { return data_[pos_]; }
  // Takes the first character off the line. The caller makes sure the line is not empty.
  char take() { return data_[pos_++]; }
  // Takes n characters off the line; n is at most size().
  void skip(std::size_t n) { pos_ += n; }
  std::string_view view() const { return std::string_view(data_ + pos_, size_ - pos_); }
  void assign(std::string_view text) {
    text_.assign(text);
    own();
  }
  void append(std::string_view text) {
    if (data_ != text_.data()) text_.assign(data_, size_);
    text_.append(text);
    data_ = text_.data();
    size_ = text_.size();
  }
  void clear() {
    text_.clear();
    own();
  }
  // The line becomes the size characters at data, which are not copied.
  void borrow(const char* data, std::size_t size) {
    data_ = data;
    size_ = size;
    pos_ = 0;
  }

private:
  void own() {
    data_ = text_.data();
    size_ = text_.size();
    pos_ = 0;
  }
  std::string text_;                // the line's own characters, when it does not borrow
  const char* data_ = text_.data(); // the characters: text_'s or borrowed
  std::size_t size_ = 0;
  std::size_t pos_ = 0; // characters taken so far
};

// A text file opened for reading. Reading goes through a buffer, never one system call per
// character.
class text_file {
public:
  text_file() = default;
  ~text_file();
  text_file(const text_file&) = delete;
  text_file& operator=(const text_file&) = delete;

  // Opens path for reading. A path that cannot be opened or read as a file (a directory,
  // say) is the fatal error "cannot open file" with the path in double quotes. A read that
  // fails later is the fatal error "cannot read file": a file is never cut short silently.
  void open(std::string_view path);
  bool is_open() const { return fd_ >= 0; }
  // True when no character is left; looks at the next character without taking it.
  bool at_end() { return begin_ == end_ && !fill(); }
  // Replaces l with the next line, without its line end. LF, CR LF and a lone CR each end a
  // line; a last line without a line end comes back whole. The line usually borrows its
  // characters from the file's buffer: they stay valid until the next read_line or close of
  // this file (at_end may load the buffer anew only after a line that is l's own copy).
  void read_line(line& l);
  // Closes the file; nothing when it is closed.
  void close();

private:
  // The test-vector reader's look at the buffer (kernel/text_file_scan.h, not installed).
  friend class text_file_scan;
  bool fill(); // refills the buffer; false at the end of the file
  // read_line for a line that goes on past the buffer load: it is gathered in the line's own
  // storage, from the next unread byte on.
  void read_long_line(line& l);
  // After a CR that ended a line: takes the LF that makes it a CR LF, loading the next part
  // of the file when the CR was the last byte of this one.
  void take_lf_after_cr();
  static constexpr std::size_t buffer_size = 1 << 16;
  int fd_ = -1;
  std::size_t begin_ = 0; // next unread byte in buffer_
  std::size_t end_ = 0;   // bytes valid in buffer_
  bool eof_ = false;      // the last read returned no data
  char* buffer_ = nullptr;
  std::string path_; // the name it was opened by, for the read failure's message
};

// The standard output file "output": writes the line's characters and one LF, then empties
// the line.
void write_line_output(line& l);

// Once-only elaboration of the line-oriented text I/O package (std.textio).
void textio_elaborate();

} // namespace kernel
