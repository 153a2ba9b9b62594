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
// does nothing. Every operation holds the object's lock for its whole duration (or, where
// the lock is free, does only what holding it would not change).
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
    // A one-element value decodes the same whatever its index range: it goes as its element.
    if (value.size() == 1) return get_element(value.pos(0));
    get_field_general(value);
  }
  // Drops the current line and closes the file; the reader can be opened again.
  void close_file();

private:
  // Tests and the fuzzer look at the state through it (fenlock/file_reader_inspector.h, not
  // installed).
  friend class file_reader_inspector;
  // The line scan of fenlock.cpp: the common data line and its fields from one look at its
  // bytes.
  class scanner;

  // What the scan keeps from line to line: the shape of the last plain line read, which most
  // lines of a file share. At first a shape that no line has. The scan says what each holds.
  struct line_shape {
    std::size_t size = 0;
    std::uint64_t fields = 0;
    std::uint64_t mask = 0xff;
    std::uint64_t bits = '\n';
  };

  // get_field into a one-element value.
  void get_element(ieee::std_ulogic& value);
  // On a plain line, the scan takes fields without moving current_line_ on; this moves it
  // past the fields taken, before anything else looks at it or takes from it.
  void settle_plain_line();
  void drop_line();
  // next_line under the lock for every case the scan does not finish. line_read: the scan has
  // already replaced the current line with the next line of the file.
  void next_line_general(bool& valid, bool line_read);
  // Takes the current line's leading blanks; true when it is a data line. Otherwise the line
  // is dropped.
  bool keep_data_line();
  // get_field under the lock for every field the scan does not take.
  void get_field_general(ieee::slv_ref value);

  kernel::protected_lock lock_; // held by every operation
  kernel::text_file text_file_; // the test-vector file; reused when reopened
  bool is_open_ = false;        // from open_file until close_file
  bool has_line_ = false;       // current_line_ holds a line; false stands for null
  // The current line is plain and only the scan has taken fields from it: current_line_ still
  // starts at the line's start until settle_plain_line.
  bool plain_ = false;
  // The plain line's fields not taken yet, from the lowest byte: every second byte holds a
  // field's code plus one, so that the value is 0 once no field is left.
  std::uint64_t plain_codes_ = 0;
  kernel::line current_line_; // its storage is reused from line to line
  line_shape shape_;
};

} // namespace fenlock
