#include "fenlock/fenlock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "ieee/std_logic_textio.h"
#include "kernel/elaboration.h"
#include "kernel/simulator.h"
#include "kernel/text_file_scan.h"

namespace fenlock {

namespace {

constexpr std::size_t max_field = 64; // longest field; longer runs are split
constexpr char comment_mark = '#';

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

void skip_blanks(kernel::line& l) {
  while (!l.empty() && is_blank(l.front())) l.take();
}

// Per byte: the code of the logic-value character (upper case only), or -1; ieee::from_char
// in one look-up.
constexpr std::array<std::int8_t, 256> char_codes = [] {
  std::array<std::int8_t, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c) {
    const auto v = ieee::from_char(static_cast<char>(c));
    t[c] = v ? static_cast<std::int8_t>(ieee::code(*v)) : std::int8_t{-1};
  }
  return t;
}();

// The pieces of the line scan (file_reader_t::scanner). A plain line is one of single
// logic-value characters, each but the last followed by one space, such as "1 0 1", of at most
// 7 characters and ended by a LF: every field is then one character, decoded when the line is
// read. word holds the line and its LF, as text_file_scan::peek_word gives them.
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
// is none. All four even places are looked up, fields or not; field_bytes keeps the fields'.
[[gnu::always_inline]] inline std::uint64_t plain_codes(std::uint64_t word,
                                                        std::uint64_t field_bytes) {
  // -1, no logic value, becomes 0.
  const auto code_at = [word](unsigned place) {
    return std::uint64_t{static_cast<std::uint8_t>(char_codes[(word >> (8 * place)) & 0xff] + 1)}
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

// The line scan: a data line that the buffer shows whole within eight bytes, and the fields
// of a plain one, without the lock and without the general path's steps. It keeps everything
// equal to the general path: a line it takes is what read_line gives, and a data line with no
// leading blank, which keep_data_line would keep as it is; a plain line's fields are the codes
// that get_field_general would decode from it, with READ taking one character and reporting
// nothing, and settle_plain_line leaves the line where get_field_general would have left it.
// It runs only with the lock free, and nothing in it can fail or call out, so taking and
// leaving the lock would change nothing anyone can see. FileReaderFormat's
// PlainAndAlmostPlainLinesAgreeWithAModel and ShortLinesAcrossBufferLoadsAgreeWithAModel check
// the lines and fields that it takes and those that it leaves against one model of the format.
class file_reader_t::scanner {
public:
  // next_line for the next line when the buffer shows it whole; false, and nothing taken,
  // otherwise. A line that is not a data line goes on to the general path as read.
  [[gnu::always_inline]] static bool next_line(file_reader_t& r, bool& valid) {
    std::uint64_t word;
    // A closed reader's file has nothing in its buffer, so peek_word fails for it.
    if (!kernel::text_file_scan::peek_word(r.text_file_, word)) return false;
    const line_shape& shape = r.shape_;
    // Most lines of a file have the shape of the last plain line: one look at the blanks and
    // the LF, and the fields decode at once.
    if ((word & shape.mask) == shape.bits) {
      if (const std::uint64_t codes = plain_codes(word, shape.fields); codes != 0) {
        kernel::text_file_scan::take_short_line(r.text_file_, r.current_line_, shape.size);
        take_plain_line(r, codes);
        valid = true;
        return true;
      }
    }
    if (!kernel::text_file_scan::read_short_line(r.text_file_, r.current_line_, word)) {
      return false;
    }
    r.has_line_ = true;
    r.plain_ = false;
    r.plain_codes_ = 0;
    const kernel::line& l = r.current_line_;
    if (l.empty() || is_blank(l.front()) || l.front() == comment_mark) {
      r.next_line_general(valid, true);
      return true;
    }
    const std::size_t size = l.size();
    if (is_plain_shape(word, size)) {
      if (const std::uint64_t codes = plain_codes(word, field_bytes(size)); codes != 0) {
        learn_shape(r.shape_, size);
        take_plain_line(r, codes);
      }
    }
    valid = true;
    return true;
  }

  // The next field of a plain line into one element; false, and nothing taken, when the line
  // is not plain or its fields are all taken.
  [[gnu::always_inline]] static bool take_field(file_reader_t& r, ieee::std_ulogic& value) {
    if (r.plain_codes_ == 0) return false;
    value = static_cast<ieee::std_ulogic>((r.plain_codes_ & 0xff) - 1);
    r.plain_codes_ >>= 16;
    return true;
  }

private:
  // The shape of a plain line of size characters: the spaces between its fields and its LF
  // (mask, bits), and the places of its fields (fields).
  static void learn_shape(line_shape& shape, std::size_t size) {
    shape.size = size;
    shape.fields = field_bytes(size);
    shape.mask = odd_bytes & (~std::uint64_t{0} >> (56 - 8 * size));
    shape.bits = (spaces & shape.mask & ((std::uint64_t{1} << (8 * size)) - 1)) |
                 (std::uint64_t{'\n'} << (8 * size));
  }

  static void take_plain_line(file_reader_t& r, std::uint64_t codes) {
    r.has_line_ = true;
    r.plain_ = true;
    r.plain_codes_ = codes;
  }
};

void file_reader_t::next_line(bool& valid) {
  if (lock_.held() || !scanner::next_line(*this, valid)) next_line_general(valid, false);
}

void file_reader_t::get_element(ieee::std_ulogic& value) {
  if (!lock_.held() && scanner::take_field(*this, value)) return;
  get_field_general(ieee::slv_ref(&value, ieee::index_range::to(0, 0)));
}

void file_reader_t::settle_plain_line() {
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

// The line's storage is kept for the next line, so steady-state reading does not allocate.
void file_reader_t::drop_line() {
  has_line_ = false;
  plain_ = false;
  plain_codes_ = 0;
  current_line_.clear();
}

} // namespace fenlock
