// Package fenlock: the test-vector reader file_reader_t.
#pragma once

#include <bit>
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
    // A closed reader's file has nothing in its buffer, so peek_word fails for it.
    std::uint64_t word;
    if (lock_.depth() == 0 && text_file_.peek_word(word)) {
      // Most lines of a file have the shape of the last plain line: one look at the blanks,
      // the LF and fields that are all '0' or '1', and the fields decode at once.
      if (((word | shape_low_bits_) & shape_binary_mask_) == shape_binary_bits_) {
        text_file_.take_short_line(current_line_, shape_size_);
        take_plain_line((word & shape_fields_) - shape_binary_offset_);
        valid = true;
        return;
      }
      if ((word & shape_mask_) == shape_bits_) {
        if (const std::uint64_t codes = plain_codes(word, shape_fields_); codes != 0) {
          text_file_.take_short_line(current_line_, shape_size_);
          take_plain_line(codes);
          valid = true;
          return;
        }
      }
      if (text_file_.read_short_line(current_line_, word)) {
        has_line_ = true;
        if (!current_line_.empty() && !is_blank(current_line_.front()) &&
            current_line_.front() != comment_mark) {
          plain_ = false;
          plain_codes_ = 0;
          const std::size_t size = current_line_.size();
          if (is_plain_shape(word, size)) {
            if (const std::uint64_t codes = plain_codes(word, field_bytes(size)); codes != 0) {
              learn_shape(size);
              take_plain_line(codes);
            }
          }
          valid = true;
          return;
        }
        return next_line_general(valid, true);
      }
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
      if (plain_codes_ != 0) {
        // A plain line's next field, decoded by next_line. Past its last field the general
        // path takes over.
        value.pos(0) = static_cast<ieee::std_ulogic>((plain_codes_ & 0xff) - 1);
        plain_codes_ >>= 16;
        return;
      } else if (has_line_ && !plain_) {
        const std::string_view rest = current_line_.view();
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
    get_any_field(value.data(), value.range().left, value.range().right, value.range().descending);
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
  // A plain line is one of single logic-value characters, each but the last followed by one
  // space, such as "1 0 1", of at most 7 characters and ended by a LF: every field is then
  // one character, decoded when the line is read. word holds the line and its LF, as
  // peek_word gives them.
  static constexpr std::uint64_t odd_bytes = 0xFF00FF00FF00FF00ULL;
  static constexpr std::uint64_t spaces = 0x2020202020202020ULL;
  // The blanks between fields are spaces; size is at most 7.
  static bool is_plain_shape(std::uint64_t word, std::size_t size) {
    const std::uint64_t between = odd_bytes & ((std::uint64_t{1} << (8 * size)) - 1);
    return size % 2 == 1 && ((word ^ spaces) & between) == 0;
  }
  // The codes of the characters at the even places of word that field_bytes selects (its
  // bytes at the fields' places), each plus one in the byte of its place, so that a field
  // left is never 0; 0 when one of them is no logic value (a CR or LF among them included)
  // or there is none. The four places are looked up whether they are fields or not: fewer
  // steps than a loop over the fields.
  static std::uint64_t plain_codes(std::uint64_t word, std::uint64_t field_bytes) {
    // -1, no logic value, becomes 0. Written out: the compiler keeps a loop of four.
    const auto code_at = [word](unsigned place) {
      return std::uint64_t{
                 static_cast<std::uint8_t>(ieee::char_codes[(word >> (8 * place)) & 0xff] + 1)}
             << (8 * place);
    };
    std::uint64_t codes = code_at(0) | code_at(2) | code_at(4) | code_at(6);
    codes &= field_bytes;
    // A code plus one is at most 9: adding 0x7f sets a byte's high bit exactly when it is not
    // 0, and never carries into the next byte.
    const std::uint64_t highs = 0x8080808080808080ULL & field_bytes;
    return field_bytes != 0 && ((codes + 0x7f7f7f7f7f7f7f7fULL) & highs) == highs ? codes : 0;
  }
  // The bytes of the fields' places of a line of size characters (at most 7).
  static std::uint64_t field_bytes(std::size_t size) {
    return ~odd_bytes & ((std::uint64_t{1} << (8 * size)) - 1);
  }
  // The shape of a plain line of size characters: the spaces between its fields and its LF;
  // and the same with fields that are each '0' or '1'. Those two characters differ in the
  // lowest bit only: with it set, both read as '1'. Their codes plus one are the characters
  // less a fixed offset, since '0' and '1' are codes 2 and 3.
  void learn_shape(std::size_t size) {
    static_assert(static_cast<int>(ieee::std_ulogic::zero) == 2 &&
                  static_cast<int>(ieee::std_ulogic::one) == 3);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    shape_size_ = size;
    shape_fields_ = field_bytes(size);
    shape_mask_ = odd_bytes & (~std::uint64_t{0} >> (56 - 8 * size));
    shape_bits_ = (spaces & shape_mask_ & ((std::uint64_t{1} << (8 * size)) - 1)) |
                  (std::uint64_t{'\n'} << (8 * size));
    shape_low_bits_ = ones & shape_fields_;
    shape_binary_mask_ = shape_mask_ | shape_fields_;
    shape_binary_bits_ = shape_bits_ | (ones * '1' & shape_fields_);
    shape_binary_offset_ = ones * ('0' - 3) & shape_fields_;
  }
  void take_plain_line(std::uint64_t codes) {
    has_line_ = true;
    plain_ = true;
    plain_codes_ = codes;
  }
  // On a plain line, the inline get_field takes fields without moving current_line_ on; this
  // moves it past the fields taken, before anything else looks at it or takes from it.
  void settle_plain_line() const {
    if (!plain_) return;
    plain_ = false;
    // Every field left is a nonzero byte of plain_codes_, one in every second byte.
    const std::size_t left = (static_cast<std::size_t>(std::bit_width(plain_codes_)) + 15) / 16;
    const std::size_t taken = (current_line_.size() + 1) / 2 - left;
    plain_codes_ = 0;
    current_line_.skip(taken == 0 ? 0 : 2 * taken - 1);
  }
  void drop_line();
  // next_line under the lock for every case the inline part does not finish. line_read: the
  // inline part has already replaced the current line with the next line of the file.
  void next_line_general(bool& valid, bool line_read);
  // Takes the current line's leading blanks; true when it is a data line. Otherwise the line
  // is dropped.
  bool keep_data_line();
  // get_field for every field the inline part does not take, under the lock. The value comes
  // as its parts, which are passed in registers.
  void get_any_field(ieee::std_ulogic* data, std::int32_t left, std::int32_t right,
                     bool descending);

  mutable kernel::protected_lock lock_; // held by every operation
  kernel::text_file text_file_;         // the test-vector file; reused when reopened
  bool is_open_ = false;                // from open_file until close_file
  bool has_line_ = false;               // current_line_ holds a line; false stands for null
  // The current line is plain (plain_codes) and only the inline get_field has taken from it:
  // current_line_ still starts at the line's start until settle_plain_line. Mutable, like
  // current_line_, so that current_line() can settle the line first.
  mutable bool plain_ = false;
  mutable std::uint64_t plain_codes_ = 0; // the plain line's fields not taken yet (plain_codes)
  mutable kernel::line current_line_;     // its storage is reused from line to line
  // The shape of the last plain line read (learn_shape); at first one that no line matches
  // with a field.
  std::size_t shape_size_ = 0;
  std::uint64_t shape_fields_ = 0; // field_bytes(shape_size_) of a plain shape
  std::uint64_t shape_mask_ = 0xff;
  std::uint64_t shape_bits_ = '\n';
  // The shape with every field '0' or '1' (learn_shape); at first one that no line matches.
  std::uint64_t shape_low_bits_ = 0;
  std::uint64_t shape_binary_mask_ = 0;
  std::uint64_t shape_binary_bits_ = 1;
  std::uint64_t shape_binary_offset_ = 0;
};

} // namespace fenlock
