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
  // whether there was one. At the file's end the reader has no current line. Inlined into the
  // caller whatever its size (so is get_field): the call would cost more than the common work.
  [[gnu::always_inline]] void next_line(bool& valid) {
    // The common data line, inline: with the lock free and nothing here that can fail or
    // call out, taking and leaving the lock would change nothing anyone can see.
    if (lock_.depth() == 0 && is_open_ && text_file_.read_short_line(current_line_)) {
      has_line_ = true;
      if (!current_line_.empty() && !is_blank(current_line_.front()) &&
          current_line_.front() != comment_mark) {
        simple_line_ = is_simple(current_line_.view());
        valid = true;
        return;
      }
      return next_line_general(valid, true);
    }
    next_line_general(valid, false);
  }
  // Decodes the next field of the current data line into value, leftmost element first.
  // value is all '0' when there is no field left or the field position holds a '#' (which
  // also drops the rest of the line); all 'U' after a decoding error, which the decoding
  // reports.
  [[gnu::always_inline]] void get_field(ieee::slv_ref value) {
    // The common field, one logic-value character into one element, inline: READ takes just
    // that character and reports nothing. The lock is left alone as in next_line.
    if (value.size() == 1 && lock_.depth() == 0) {
      const std::string_view rest = current_line_.view();
      if (simple_line_) {
        // What is left starts with a character (an odd count is left) or with the space
        // before the next one. Past the last field, the general path gives all '0'.
        const std::size_t at = rest.size() % 2 == 1 ? 0 : 1;
        if (at < rest.size()) {
          const std::int8_t code = ieee::char_codes[static_cast<unsigned char>(rest[at])];
          if (code >= 0) {
            current_line_.skip(at + 1);
            value.pos(0) = static_cast<ieee::std_ulogic>(code);
            return;
          }
        }
      } else if (has_line_) {
        // At most one blank before the field here; more, and the general path skips them.
        const std::size_t at = rest.size() > 1 && is_blank(rest[0]) ? 1 : 0;
        const std::size_t next = at + 1;
        if (next <= rest.size()) {
          const std::int8_t code = ieee::char_codes[static_cast<unsigned char>(rest[at])];
          if (code >= 0 && (next == rest.size() || ends_field(rest[next]))) {
            current_line_.skip(next);
            value.pos(0) = static_cast<ieee::std_ulogic>(code);
            return;
          }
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
  static constexpr char comment_mark = '#';
  static bool is_blank(char c) { return c == ' ' || c == '\t'; }
  static bool ends_field(char c) { return is_blank(c) || c == comment_mark; }
  // True for a line of single characters, each but the last followed by one space, such as
  // "1 0 1": every field is then one character, and the inline get_field finds the next one
  // from the count of characters left alone. Its characters are checked as they are taken.
  static bool is_simple(std::string_view l) {
    if (l.size() % 2 == 0) return false;
    for (std::size_t i = 1; i < l.size(); i += 2) {
      if (l[i] != ' ') return false;
    }
    return true;
  }
  void drop_line();
  // next_line under the lock for every case the inline part does not finish. line_read: the
  // inline part has already replaced the current line with the next line of the file.
  void next_line_general(bool& valid, bool line_read);
  // Takes the current line's leading blanks; true when it is a data line. Otherwise the line
  // is dropped.
  bool keep_data_line();
  // get_field for every field the inline part does not take, under the lock.
  void get_any_field(ieee::slv_ref value);

  mutable kernel::protected_lock lock_; // held by every operation
  kernel::text_file text_file_;         // the test-vector file; reused when reopened
  bool is_open_ = false;                // from open_file until close_file
  bool has_line_ = false;               // current_line_ holds a line; false stands for null
  // The current line is simple (is_simple) and only the inline get_field has taken from it,
  // so what is left starts at the line's start or right after one of its characters.
  bool simple_line_ = false;
  kernel::line current_line_; // its storage is reused from line to line
};

} // namespace fenlock
