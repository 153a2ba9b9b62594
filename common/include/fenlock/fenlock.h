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
  void get_field(ieee::slv_ref value) {
    kernel::lock_guard guard(lock_);
    // The common field, one logic-value character into one element, inline: READ takes just
    // that character and reports nothing.
    if (has_line_ && value.size() == 1) {
      const std::string_view rest = current_line_.view();
      std::size_t at = 0;
      while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t')) ++at;
      const std::size_t next = at + 1;
      if (next < rest.size() ? rest[next] == ' ' || rest[next] == '\t' || rest[next] == '#'
                             : next == rest.size()) {
        const std::int8_t code = ieee::char_codes[static_cast<unsigned char>(rest[at])];
        if (code >= 0) {
          current_line_.skip(next);
          value.pos(0) = static_cast<ieee::std_ulogic>(code);
          return;
        }
      }
    }
    get_any_field(value);
  }
  // Drops the current line and closes the file; the reader can be opened again.
  void close_file();

  bool is_open() const;
  // What is left of the current data line; null when there is none.
  const kernel::line* current_line() const;
  // The object's re-entrant lock, for callers that hold it across several operations.
  kernel::protected_lock& lock() const { return lock_; }

private:
  static constexpr std::size_t max_field = 64; // longest field; longer runs are split
  void drop_line();
  // get_field for every field but a one-character one into one element.
  void get_any_field(ieee::slv_ref value);

  mutable kernel::protected_lock lock_; // held by every operation
  kernel::text_file text_file_;         // the test-vector file; reused when reopened
  bool is_open_ = false;                // from open_file until close_file
  bool has_line_ = false;               // current_line_ holds a line; false stands for null
  kernel::line current_line_;           // its storage is reused from line to line
};

} // namespace fenlock
