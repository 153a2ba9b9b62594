#include "ieee/std_logic_textio.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "kernel/messages.h"

namespace ieee {

namespace {

constexpr char no_break_space = static_cast<char>(160);

// Code 0 to 8 of a logic-value character (upper case only); -1 for any other byte.
constexpr std::array<signed char, 256> logic_codes = [] {
  std::array<signed char, 256> t{};
  t.fill(-1);
  for (std::size_t i = 0; i < value_count; ++i) {
    t[static_cast<unsigned char>(value_chars[i])] = static_cast<signed char>(i);
  }
  return t;
}();

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void skip_leading_space(std::string_view& text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == no_break_space || text.front() == '\t')) {
    text.remove_prefix(1);
  }
}

char take(std::string_view& text) {
  const char c = text.front();
  text.remove_prefix(1);
  return c;
}

void fill(slv_ref value, std_ulogic v) {
  std::fill(value.begin(), value.end(), v);
}

// A message that names one character: head, the character, tail. The texts are short and
// fixed, so the buffer always has room.
class char_message {
public:
  char_message(std::string_view head, char c, std::string_view tail) {
    std::copy(head.begin(), head.end(), text_);
    text_[head.size()] = c;
    std::copy(tail.begin(), tail.end(), text_ + head.size() + 1);
    size_ = head.size() + 1 + tail.size();
  }
  std::string_view view() const { return {text_, size_}; }

private:
  char text_[128];
  std::size_t size_;
};

// Runs a decoding over the line's unread characters, then takes what it read off the line.
template <typename Decode> void on_line(kernel::line& l, slv_ref value, Decode decode) {
  std::string_view text = l.view();
  const std::size_t before = text.size();
  decode(text, value);
  for (std::size_t n = before - text.size(); n > 0; --n) l.take();
}

} // namespace

// The elements are written into value as they are decoded; every error path sets value back
// to all 'U', so the result is the same as decoding into a temporary and copying it at the
// end, without the temporary.
void read(std::string_view& text, slv_ref value) {
  using kernel::report;
  using kernel::report_kind;
  using kernel::severity;
  using kernel::source_loc;
  fill(value, std_ulogic::U);
  skip_leading_space(text);
  const std::size_t n = value.size();
  if (n == 0) return;
  std::size_t filled = 0;
  bool after_underscore = false;
  for (;;) {
    if (text.empty()) {
      report(source_loc::here(), report_kind::report, severity::error,
             "STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) End of string encountered");
      break;
    }
    const char c = take(text);
    const signed char code = logic_codes[static_cast<unsigned char>(c)];
    if (code >= 0) {
      value.pos(filled++) = static_cast<std_ulogic>(code);
      if (filled == n) return;
      after_underscore = false;
    } else if (c == '_' && filled == 0) {
      report(source_loc::here(), report_kind::report, severity::error,
             "STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) String begins with an \"_\"");
      break;
    } else if (c == '_' && after_underscore) {
      report(source_loc::here(), report_kind::report, severity::error,
             "STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) Two underscores detected in input "
             "string \"__\"");
      break;
    } else if (c == '_') {
      after_underscore = true;
    } else {
      const char_message m("STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) Error: Character '", c,
                           "' read, expected STD_ULOGIC literal.");
      report(source_loc::here(), report_kind::report, severity::error, m.view());
      break;
    }
  }
  fill(value, std_ulogic::U);
}

// The digits form 4 * D elements; the first P of them have no place in value and only take
// part in the truncation test, the others go straight into value.
void hread(std::string_view& text, slv_ref value) {
  using kernel::report;
  using kernel::report_kind;
  using kernel::severity;
  using kernel::source_loc;
  fill(value, std_ulogic::U);
  const std::size_t n = value.size();
  const std::size_t digits = (n + 3) / 4;
  const std::size_t high = 4 * digits - n;
  skip_leading_space(text);
  if (n == 0) return;
  std::size_t read_digits = 0;
  bool after_underscore = false;
  bool truncated = false;
  while (read_digits < digits) {
    if (text.empty()) {
      report(source_loc::here(), report_kind::report, severity::error,
             "STD_LOGIC_1164.HREAD End of string encountered");
      fill(value, std_ulogic::U);
      return;
    }
    const char c = take(text);
    std::array<std_ulogic, 4> nibble{};
    if (const int h = hex_value(c); h >= 0) {
      for (int b = 0; b < 4; ++b) {
        nibble[static_cast<std::size_t>(b)] =
            (h >> (3 - b)) & 1 ? std_ulogic::one : std_ulogic::zero;
      }
    } else if (c == 'X') {
      nibble.fill(std_ulogic::X);
    } else if (c == 'Z') {
      nibble.fill(std_ulogic::Z);
    } else if (c == '_' && read_digits == 0) {
      report(source_loc::here(), report_kind::report, severity::error,
             "STD_LOGIC_1164.HREAD String begins with an \"_\"");
      fill(value, std_ulogic::U);
      return;
    } else if (c == '_' && after_underscore) {
      report(source_loc::here(), report_kind::report, severity::error,
             "STD_LOGIC_1164.HREAD Two underscores detected in input string \"__\"");
      fill(value, std_ulogic::U);
      return;
    } else if (c == '_') {
      after_underscore = true;
      continue;
    } else {
      const char_message m("STD_LOGIC_1164.HREAD Error: Read a '", c,
                           "', expected a Hex character (0-F).");
      report(source_loc::here(), report_kind::assertion, severity::error, m.view());
      fill(value, std_ulogic::U);
      return;
    }
    after_underscore = false;
    for (std::size_t b = 0; b < 4; ++b) {
      const std::size_t at = 4 * read_digits + b;
      if (at < high) {
        truncated = truncated || nibble[b] == std_ulogic::one;
      } else {
        value.pos(at - high) = nibble[b];
      }
    }
    ++read_digits;
  }
  if (truncated) {
    report(source_loc::here(), report_kind::report, severity::error,
           "STD_LOGIC_1164.HREAD Vector truncated");
    fill(value, std_ulogic::U);
  }
}

void read(kernel::line& l, slv_ref value) {
  on_line(l, value, [](std::string_view& t, slv_ref v) { read(t, v); });
}

void hread(kernel::line& l, slv_ref value) {
  on_line(l, value, [](std::string_view& t, slv_ref v) { hread(t, v); });
}

} // namespace ieee
