// Package fenlock: the test-vector reader file_reader_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ieee/std_logic_1164.h"
#include "kernel/lock.h"
#include "kernel/textio.h"
#include "kernel/type_info.h"

namespace fenlock {

// Once-only elaboration: IEEE 1164, text I/O and the logic-vector text I/O package, then the
// package itself. The flag is set first, so a call that comes in during the work returns.
void elaborate();

// The package's type information (package fenlock of library work, with file_reader_t).
extern const kernel::type_info package_info;
extern const kernel::type_info file_reader_t_info;

// Reads a test-vector file data line by data line and hands out its fields.
//
// File format: lines end at LF, CR LF or a lone CR. Leading blanks (space, tab) of a line are
// ignored; empty and all-blank lines, and lines whose first non-blank character is '#', are
// skipped. Every other line is a data line: fields separated by blanks, a '#' where a field
// begins or right after one starts a comment to the line end, and a field has at most 64
// characters (a longer run is handed out as several fields). A field "0x..." or "0X..." with
// at least one character after the prefix is decoded with HREAD, every other field with READ.
//
// Calls out of order are silent: next_line on a closed reader gives false, get_field without
// a current line gives all '0', a second open_file is ignored, close_file on a closed reader
// does nothing. Every operation holds the object's lock for its whole duration.
class file_reader_t {
public:
  // Closed, no current line, lock free.
  file_reader_t();
  // Closes the file if it is open.
  ~file_reader_t();
  file_reader_t(const file_reader_t&) = delete;
  file_reader_t& operator=(const file_reader_t&) = delete;

  // Opens path for reading unless the reader is open already (then path is ignored). A file
  // that cannot be opened is the kernel's fatal error "cannot open file".
  void open_file(std::string_view path);
  // Moves to the next data line, dropping what is left of the current one; valid tells
  // whether there was one. At the file's end the reader has no current line.
  void next_line(bool& valid);
  // Decodes the next field of the current data line into value, leftmost element first.
  // value is all '0' when there is no field left or the field position holds a '#' (which
  // also drops the rest of the line); all 'U' after a decoding error, which the decoding
  // reports.
  [[gnu::always_inline]] void get_field(ieee::slv_ref value) {
    // The next field of a plain line, decoded already by next_line, is taken inline: the call
    // would cost more than the work. The lock is left alone as in next_line (fenlock.cpp).
    if (plain_codes_ != 0 && value.size() == 1 && lock_.depth() == 0) {
      value.pos(0) = static_cast<ieee::std_ulogic>((plain_codes_ & 0xff) - 1);
      plain_codes_ >>= 16;
      return;
    }
    get_other_field(value.data(), value.range());
  }
  // Drops the current line and closes the file; the reader can be opened again.
  void close_file();

  bool is_open() const;
  // What is left of the current data line; null when there is none.
  const kernel::line* current_line() const;
  // The object's re-entrant lock, for callers that hold it across several operations.
  kernel::protected_lock& lock() const { return lock_; }

private:
  // The shape of the last plain line read, which most lines of a file share, so that
  // next_line knows such a line, and its fields, from one look at its first eight bytes.
  // At first a shape that no line has. The line scan in fenlock.cpp says what each holds.
  struct line_shape {
    std::size_t size = 0;
    std::uint64_t fields = 0;
    std::uint64_t mask = 0xff;
    std::uint64_t bits = '\n';
    std::uint64_t low_bits = 0;
    std::uint64_t binary_mask = 0;
    std::uint64_t binary_bits = 1;
    std::uint64_t binary_offset = 0;
  };

  void learn_shape(std::size_t size);
  void take_plain_line(std::uint64_t codes);
  // On a plain line, get_field takes fields without moving current_line_ on; this moves it
  // past the fields taken, before anything else looks at it or takes from it.
  void settle_plain_line() const;
  void drop_line();
  // next_line under the lock for every case the line scan does not finish. line_read: the
  // scan has already replaced the current line with the next line of the file.
  void next_line_general(bool& valid, bool line_read);
  // Takes the current line's leading blanks; true when it is a data line. Otherwise the line
  // is dropped.
  bool keep_data_line();
  // get_field for every field but a plain line's. It takes the vector's parts, which are
  // passed in registers: a vector reference would be built in memory on every call of
  // get_field, fast path or not.
  void get_other_field(ieee::std_ulogic* data, ieee::index_range range);
  // get_field under the lock for every field the line scan does not take.
  void get_field_general(ieee::slv_ref value);

  mutable kernel::protected_lock lock_; // held by every operation
  kernel::text_file text_file_;         // the test-vector file; reused when reopened
  bool is_open_ = false;                // from open_file until close_file
  bool has_line_ = false;               // current_line_ holds a line; false stands for null
  // The current line is plain and only get_field's fast path has taken from it:
  // current_line_ still starts at the line's start until settle_plain_line. Mutable, like
  // current_line_, so that current_line() can settle the line first.
  mutable bool plain_ = false;
  // The plain line's fields not taken yet, from the lowest byte: every second byte holds a
  // field's code plus one, so that the value is 0 once no field is left.
  mutable std::uint64_t plain_codes_ = 0;
  mutable kernel::line current_line_; // its storage is reused from line to line
  line_shape shape_;
};

} // namespace fenlock
