// Shared pieces of the fuzz targets: a capture of the kernel's standard output, and a model of
// the text decodings written from the format rules, so that a target can disagree with the code.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "ieee/std_logic_1164.h"
#include "kernel/messages.h"
#include "kernel/output.h"

namespace fuzz {

// Stops the run at once with a message: a property does not hold.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "property violated: %s\n", what.c_str());
  std::abort();
}

// what() builds the message only when the property fails, so checks stay cheap.
template <typename Message> void check(bool holds, Message what) {
  if (!holds) fail(what());
}

// The kernel's standard output goes to an in-memory file, so reports cost no terminal output
// and a target can compare them with the model's.
class output_sink {
public:
  output_sink() {
    fd_ = ::memfd_create("fuzz-output", 0);
    if (fd_ < 0) fail("memfd_create failed");
    kernel::standard_output().set_fd(fd_);
  }
  // Everything written since the last call.
  std::string take() {
    kernel::standard_output().flush();
    std::string s;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd_, buf, sizeof buf, at)) > 0) {
      s.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) fail("cannot reset output");
    return s;
  }

private:
  int fd_;
};

// Report lines with their source location cut off: "@time:(kind severity): message\n".
inline std::string without_locations(std::string_view out) {
  std::string s;
  while (!out.empty()) {
    const std::size_t end = out.find('\n');
    std::string_view line = out.substr(0, end == std::string_view::npos ? out.size() : end + 1);
    out.remove_prefix(line.size());
    const std::size_t at = line.find(":@");
    s.append(at == std::string_view::npos ? line : line.substr(at + 1));
  }
  return s;
}

constexpr std::string_view logic_chars = "UX01ZWLH-";

inline bool is_logic_char(char c) {
  return logic_chars.find(c) != std::string_view::npos;
}

// The characters of the elements of v, leftmost first; '?' for a byte that is no value code.
inline std::string chars_of(const ieee::std_ulogic* v, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(v[i]);
    s += c < logic_chars.size() ? logic_chars[c] : '?';
  }
  return s;
}

// What a decoding gives, by the format rules.
struct decoded {
  std::string value;     // n logic-value characters
  std::size_t taken = 0; // characters taken off the front of the text
  std::string report;    // the report line less its location, or empty
};

inline bool is_leading_space(char c) {
  return c == ' ' || c == '\t' || c == static_cast<char>(160);
}

inline std::string report_line(std::string_view kind, std::string_view text) {
  return "@0ms:(" + std::string(kind) + " error): " + std::string(text) + "\n";
}

// READ of a std_ulogic_vector of n elements.
inline decoded model_read(std::string_view text, std::size_t n) {
  decoded d;
  d.value.assign(n, 'U');
  while (d.taken < text.size() && is_leading_space(text[d.taken])) ++d.taken;
  if (n == 0) return d;
  const std::string head = "STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) ";
  std::string got;
  bool after_underscore = false;
  for (;;) {
    if (d.taken == text.size()) {
      d.report = report_line("report", head + "End of string encountered");
      return d;
    }
    const char c = text[d.taken++];
    if (is_logic_char(c)) {
      got += c;
      after_underscore = false;
      if (got.size() == n) {
        d.value = got;
        return d;
      }
    } else if (c == '_' && got.empty()) {
      d.report = report_line("report", head + "String begins with an \"_\"");
      return d;
    } else if (c == '_' && after_underscore) {
      d.report = report_line("report", head + "Two underscores detected in input string \"__\"");
      return d;
    } else if (c == '_') {
      after_underscore = true;
    } else {
      d.report = report_line("report", head + "Error: Character '" + std::string(1, c) +
                                           "' read, expected STD_ULOGIC literal.");
      return d;
    }
  }
}

// HREAD of a std_ulogic_vector of n elements.
inline decoded model_hread(std::string_view text, std::size_t n) {
  decoded d;
  d.value.assign(n, 'U');
  while (d.taken < text.size() && is_leading_space(text[d.taken])) ++d.taken;
  if (n == 0) return d;
  const std::size_t digits = (n + 3) / 4;
  const std::string head = "STD_LOGIC_1164.HREAD ";
  std::string bits;
  bool after_underscore = false;
  while (bits.size() < 4 * digits) {
    if (d.taken == text.size()) {
      d.report = report_line("report", head + "End of string encountered");
      return d;
    }
    const char c = text[d.taken++];
    const std::string_view hex = "0123456789ABCDEF";
    std::size_t h = hex.find(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
    if (h != std::string_view::npos) {
      for (int b = 3; b >= 0; --b) bits += (h >> b) & 1u ? '1' : '0';
    } else if (c == 'X' || c == 'Z') {
      bits.append(4, c);
    } else if (c == '_' && bits.empty()) {
      d.report = report_line("report", head + "String begins with an \"_\"");
      return d;
    } else if (c == '_' && after_underscore) {
      d.report = report_line("report", head + "Two underscores detected in input string \"__\"");
      return d;
    } else if (c == '_') {
      after_underscore = true;
      continue;
    } else {
      d.report = report_line("assertion", head + "Error: Read a '" + std::string(1, c) +
                                              "', expected a Hex character (0-F).");
      return d;
    }
    after_underscore = false;
  }
  const std::size_t high = 4 * digits - n;
  if (bits.substr(0, high).find('1') != std::string::npos) {
    d.report = report_line("report", head + "Vector truncated");
    return d;
  }
  d.value = bits.substr(high);
  return d;
}

} // namespace fuzz
