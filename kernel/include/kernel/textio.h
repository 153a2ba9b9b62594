// Line-oriented text I/O: lines, text files read line by line, and the standard output file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kernel {

// An owned, growable text line that characters are taken from at the front. Taking a
// character costs O(1): the line keeps a read position instead of moving its contents.
class line {
public:
  bool empty() const { return pos_ == text_.size(); }
  std::size_t size() const { return text_.size() - pos_; }
  char front() const { return text_[pos_]; }
  // Takes the first character off the line. The caller makes sure the line is not empty.
  char take() { return text_[pos_++]; }
  std::string_view view() const { return std::string_view(text_).substr(pos_); }
  void assign(std::string_view text) {
    text_.assign(text);
    pos_ = 0;
  }
  void append(std::string_view text) { text_.append(text); }
  void clear() {
    text_.clear();
    pos_ = 0;
  }
  // The storage behind the line, for readers that fill it in place.
  std::string& storage() { return text_; }
  void rewind() { pos_ = 0; }

private:
  std::string text_;
  std::size_t pos_ = 0;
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
  // say) is the fatal error "cannot open file" with the path in double quotes.
  void open(std::string_view path);
  bool is_open() const { return fd_ >= 0; }
  // True when no character is left; looks at the next character without taking it.
  bool at_end();
  // Replaces l with the next line, without its line end. LF, CR LF and a lone CR each end a
  // line; a last line without a line end comes back whole.
  void read_line(line& l);
  // Closes the file; nothing when it is closed.
  void close();

private:
  bool fill();  // refills the buffer; false at the end of the file
  static constexpr std::size_t buffer_size = 1 << 16;
  int fd_ = -1;
  std::size_t begin_ = 0;  // next unread byte in buffer_
  std::size_t end_ = 0;    // bytes valid in buffer_
  bool eof_ = false;       // the last read returned no data
  char* buffer_ = nullptr;
};

// The standard output file "output": writes the line's characters and one LF, then empties
// the line.
void write_line_output(line& l);

// Once-only elaboration of the line-oriented text I/O package (std.textio).
void textio_elaborate();

} // namespace kernel
