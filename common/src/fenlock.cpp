#include "fenlock/fenlock.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "ieee/std_logic_textio.h"
#include "kernel/elaboration.h"
#include "kernel/simulator.h"

namespace fenlock {

namespace {

constexpr std::size_t max_field = 64; // longest field; longer runs are split
constexpr char comment_mark = '#';

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool ends_field(char c) {
  return is_blank(c) || c == comment_mark;
}

void skip_blanks(kernel::line& l) {
  while (!l.empty() && is_blank(l.front())) l.take();
}

// The line scan. A plain line is one of single logic-value characters, each but the last
// followed by one space, such as "1 0 1", of at most 7 characters and ended by a LF: every
// field is then one character, decoded when the line is read. word holds the line and its LF,
// as peek_word gives them.
constexpr std::uint64_t odd_bytes = 0xFF00FF00FF00FF00ULL;
constexpr std::uint64_t spaces = 0x2020202020202020ULL;

// The blanks between fields are spaces; size is at most 7.
bool is_plain_shape(std::uint64_t word, std::size_t size) {
  const std::uint64_t between = odd_bytes & ((std::uint64_t{1} << (8 * size)) - 1);
  return size % 2 == 1 && ((word ^ spaces) & between) == 0;
}

// The codes of the characters at the even places of word that field_bytes selects (its
// bytes at the fields' places), each plus one in the byte of its place, so that a field left
// is never 0; 0 when one of them is no logic value (a CR or LF among them included) or there
// is none. The four places are looked up whether they are fields or not: fewer steps than a
// loop over the fields.
[[gnu::always_inline]] inline std::uint64_t plain_codes(std::uint64_t word,
                                                        std::uint64_t field_bytes) {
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
std::uint64_t field_bytes(std::size_t size) {
  return ~odd_bytes & ((std::uint64_t{1} << (8 * size)) - 1);
}

// A field of one logic-value character, after at most one blank, into one element: READ
// takes just that character and reports nothing. false, and l untouched, for any other field.
bool take_one_character(kernel::line& l, ieee::std_ulogic& value) {
  const std::string_view rest = l.view();
  // More blanks before the field, and the general path skips them.
  const std::size_t at = rest.size() > 1 && is_blank(rest[0]) ? 1 : 0;
  const std::size_t next = at + 1;
  if (next > rest.size()) return false;
  const std::int8_t code = ieee::char_codes[static_cast<unsigned char>(rest[at])];
  if (code < 0 || (next < rest.size() && !ends_field(rest[next]))) return false;
  l.skip(next);
  value = static_cast<ieee::std_ulogic>(code);
  return true;
}

const kernel::type_info* const package_children[] = {&file_reader_t_info};

kernel::elaboration_flag fenlock_flag;

} // namespace

const kernel::type_info package_info{.kind = kernel::info_kind::package,
                                     .name = "fenlock",
                                     .owner = &kernel::library_work,
                                     .children = package_children,
                                     .source_file = "common/src/fenlock.cpp"};

const kernel::type_info file_reader_t_info{
    .kind = kernel::info_kind::protected_type, .name = "file_reader_t", .owner = &package_info};

void elaborate() {
  if (fenlock_flag.test_and_set()) return;
  ieee::std_logic_1164_elaborate();
  kernel::textio_elaborate();
  ieee::std_logic_textio_elaborate();
  kernel::sim().register_package(package_info);
}

file_reader_t::file_reader_t() = default;

file_reader_t::~file_reader_t() {
  close_file();
}

void file_reader_t::open_file(std::string_view path) {
  kernel::lock_guard guard(lock_);
  if (is_open_) return;
  text_file_.open(path);
  is_open_ = true;
}

void file_reader_t::next_line(bool& valid) {
  // The common data line, without the lock: with the lock free and nothing here that can fail
  // or call out, taking and leaving the lock would change nothing anyone can see. A closed
  // reader's file has nothing in its buffer, so peek_word fails for it.
  std::uint64_t word;
  if (lock_.depth() == 0 && text_file_.peek_word(word)) {
    // Most lines of a file have the shape of the last plain line: one look at the blanks, the
    // LF and fields that are all '0' or '1', and the fields decode at once.
    if (((word | shape_.low_bits) & shape_.binary_mask) == shape_.binary_bits) {
      text_file_.take_short_line(current_line_, shape_.size);
      take_plain_line((word & shape_.fields) - shape_.binary_offset);
      valid = true;
      return;
    }
    if ((word & shape_.mask) == shape_.bits) {
      if (const std::uint64_t codes = plain_codes(word, shape_.fields); codes != 0) {
        text_file_.take_short_line(current_line_, shape_.size);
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

// The shape of a plain line of size characters: the spaces between its fields and its LF
// (mask, bits); and the same with fields that are each '0' or '1' (binary_mask, binary_bits).
// Those two characters differ in the lowest bit only: with it set (low_bits), both read as
// '1'. Their codes plus one are the characters less a fixed offset (binary_offset), since '0'
// and '1' are codes 2 and 3. fields: field_bytes(size).
void file_reader_t::learn_shape(std::size_t size) {
  static_assert(static_cast<int>(ieee::std_ulogic::zero) == 2 &&
                static_cast<int>(ieee::std_ulogic::one) == 3);
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  shape_.size = size;
  shape_.fields = field_bytes(size);
  shape_.mask = odd_bytes & (~std::uint64_t{0} >> (56 - 8 * size));
  shape_.bits = (spaces & shape_.mask & ((std::uint64_t{1} << (8 * size)) - 1)) |
                (std::uint64_t{'\n'} << (8 * size));
  shape_.low_bits = ones & shape_.fields;
  shape_.binary_mask = shape_.mask | shape_.fields;
  shape_.binary_bits = shape_.bits | (ones * '1' & shape_.fields);
  shape_.binary_offset = ones * ('0' - 3) & shape_.fields;
}

void file_reader_t::take_plain_line(std::uint64_t codes) {
  has_line_ = true;
  plain_ = true;
  plain_codes_ = codes;
}

void file_reader_t::settle_plain_line() const {
  if (!plain_) return;
  plain_ = false;
  // Every field left is a nonzero byte of plain_codes_, one in every second byte.
  const std::size_t left = (static_cast<std::size_t>(std::bit_width(plain_codes_)) + 15) / 16;
  const std::size_t taken = (current_line_.size() + 1) / 2 - left;
  plain_codes_ = 0;
  current_line_.skip(taken == 0 ? 0 : 2 * taken - 1);
}

void file_reader_t::next_line_general(bool& valid, bool line_read) {
  kernel::lock_guard guard(lock_);
  valid = false;
  // The current line is replaced or dropped here: where its plain fields stopped is moot.
  plain_ = false;
  plain_codes_ = 0;
  if (!is_open_) return;
  if (line_read) {
    valid = keep_data_line();
  } else {
    drop_line();
  }
  // The end-of-file test comes first, also once a data line has been found.
  while (!text_file_.at_end() && !valid) {
    text_file_.read_line(current_line_);
    has_line_ = true;
    valid = keep_data_line();
  }
}

bool file_reader_t::keep_data_line() {
  skip_blanks(current_line_);
  if (current_line_.empty() || current_line_.front() == comment_mark) {
    drop_line();
    return false;
  }
  return true;
}

void file_reader_t::get_other_field(ieee::std_ulogic* data, ieee::index_range range) {
  const ieee::slv_ref value(data, range);
  // The common field of any other line, without the lock as in next_line.
  if (value.size() == 1 && lock_.depth() == 0 && has_line_ && !plain_ &&
      take_one_character(current_line_, value.pos(0))) {
    return;
  }
  get_field_general(value);
}

void file_reader_t::get_field_general(ieee::slv_ref value) {
  kernel::lock_guard guard(lock_);
  settle_plain_line();
  const auto all_zeros = [&] { std::fill(value.begin(), value.end(), ieee::std_ulogic::zero); };
  if (!has_line_) return all_zeros();
  kernel::line& l = current_line_;
  skip_blanks(l);
  if (!l.empty() && l.front() == comment_mark) {
    drop_line();
    return all_zeros();
  }
  if (l.empty()) return all_zeros(); // no field left; the empty line stays current
  // The field: the run of characters up to a blank, a '#' or the line's end, at most
  // max_field of them. It is taken off the line first, then decoded from the line's storage,
  // which nothing changes meanwhile.
  const std::string_view rest = l.view();
  const std::size_t limit = std::min(rest.size(), max_field);
  std::size_t length = 0;
  while (length < limit && !is_blank(rest[length]) && rest[length] != comment_mark) ++length;
  l.skip(length);
  std::string_view text = rest.substr(0, length);
  if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    ieee::hread(text, value);
  } else if (const std::int8_t code = ieee::char_codes[static_cast<unsigned char>(text[0])];
             code >= 0 && value.size() == 1) {
    // READ into one element from a field that begins with a logic-value character takes
    // just that character and reports nothing.
    value.pos(0) = static_cast<ieee::std_ulogic>(code);
  } else {
    ieee::read(text, value);
  }
}

void file_reader_t::close_file() {
  kernel::lock_guard guard(lock_);
  if (!is_open_) return;
  drop_line();
  text_file_.close();
  is_open_ = false;
}

bool file_reader_t::is_open() const {
  kernel::lock_guard guard(lock_);
  return is_open_;
}

const kernel::line* file_reader_t::current_line() const {
  kernel::lock_guard guard(lock_);
  settle_plain_line();
  return has_line_ ? &current_line_ : nullptr;
}

// The line's storage is kept for the next line, so steady-state reading does not allocate.
void file_reader_t::drop_line() {
  has_line_ = false;
  plain_ = false;
  plain_codes_ = 0;
  current_line_.clear();
}

} // namespace fenlock
