#include "fenlock/fenlock.h"

#include <algorithm>

#include "ieee/std_logic_textio.h"
#include "kernel/elaboration.h"
#include "kernel/simulator.h"

namespace fenlock {

namespace {

void skip_blanks(kernel::line& l) {
  while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.take();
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

void file_reader_t::get_any_field(ieee::std_ulogic* data, std::int32_t left, std::int32_t right,
                                  bool descending) {
  const ieee::slv_ref value(data, ieee::index_range{left, right, descending});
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
