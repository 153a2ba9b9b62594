// Line-oriented text I/O: lines, text files read line by line, and the standard output file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // read_line for the common line, inline: one of at most 7 characters ended by a LF, with
  // more bytes after it in the buffer, so that l borrows it exactly as read_line would. On
  // success word holds the eight bytes at the line's start in memory order: the line, its LF,
  // and whatever follows, for callers that look at the line as one word. Returns false and
  // takes nothing for any other line; read_line then does the work.
  bool read_short_line(line& l, std::uint64_t& word) {
    if (!peek_word(word)) return false;
    const std::size_t length = first_line_end(word);
    // None in the first eight bytes, or a CR, which may be half of a CR LF.
    if (length == 8 || buffer_[begin_ + length] != '\n') return false;
    take_short_line(l, length);
    return true;
  }
  // The eight bytes from the next unread one, in memory order, when at least nine are in the
  // buffer (a line of up to 7 characters, its LF, and one byte left over); false otherwise.
  bool peek_word(std::uint64_t& word) const {
    if (end_ - begin_ < 9) return false;
    std::memcpy(&word, buffer_ + begin_, sizeof word);
    return true;
  }
  // After peek_word has shown a line of length characters (at most 7) ended by a LF: takes
  // it, so that l borrows it exactly as read_line would.
  void take_short_line(line& l, std::size_t length) {
    l.borrow(buffer_ + begin_, length);
    begin_ += length + 1;
  }
  // The place of the first LF or CR among the eight bytes of word in memory order; 8 when
  // there is none.
  static std::size_t first_line_end(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t ones = 0x0101010101010101ULL;
      constexpr std::uint64_t highs = 0x8080808080808080ULL;
      const std::uint64_t lf = word ^ (ones * '\n');
      const std::uint64_t cr = word ^ (ones * '\r');
      // Exact for the lowest byte flagged, which is all that is used.
      const std::uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
      return static_cast<std::size_t>(std::countr_zero(found)) / 8;
    } else {
      char bytes[8];
      std::memcpy(bytes, &word, sizeof bytes);
      std::size_t at = 0;
      while (at < 8 && bytes[at] != '\n' && bytes[at] != '\r') ++at;
      return at;
    }
  }
  // Closes the file; nothing when it is closed.
  void close();

private:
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
