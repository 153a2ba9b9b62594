// A fresh kernel with a file reader, captured output and helpers that show fields as text.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fenlock/fenlock.h"
#include "fenlock/file_reader_inspector.h"
#include "ieee/std_logic_1164.h"
#include "test_support.h"

namespace fenlock_test {

inline constexpr const char* no_field = "<none>";

// One captured report line, split at the kernel's format.
struct report_line {
  std::string file;    // as printed: relative to the source tree
  std::string when;    // "@..." time part
  std::string kind;    // "(report error)" and the like
  std::string message; // after "): "
};

// Splits "file:line:column:@time:(kind severity): message"; an empty file part when the
// line is not a report line.
inline report_line split_report(const std::string& text) {
  report_line r;
  const auto close = text.find("): ");
  const auto at = text.find(":@");
  const auto open = text.find(":(");
  if (close == std::string::npos || at == std::string::npos || open == std::string::npos) {
    r.message = text;
    return r;
  }
  const std::string head = text.substr(0, at); // file:line:column
  const auto column_colon = head.rfind(':');
  const auto line_colon = head.rfind(':', column_colon - 1);
  r.file = head.substr(0, line_colon);
  r.when = text.substr(at + 1, open - at - 1);
  r.kind = text.substr(open + 1, close - open);
  r.message = text.substr(close + 3);
  return r;
}

class reader_fixture : public ::testing::Test {
protected:
  void TearDown() override { test_support::remove_temp_files(); }

  std::string write_file(const std::string& text) { return test_support::write_temp_file(text); }
  void open_text(const std::string& text) { reader->open_file(write_file(text)); }
  bool next() {
    bool valid = true; // the reader must set it either way
    reader->next_line(valid);
    return valid;
  }
  // The current line's text, or no_field when there is none.
  std::string line_text() const {
    const kernel::line* l = fenlock::file_reader_inspector::current_line(*reader);
    return l == nullptr ? no_field : std::string(l->view());
  }
  // One get_field into an ascending vector of width elements, prefilled with 'W' so that
  // every element the reader leaves alone shows.
  std::string field(std::size_t width = 1) {
    ieee::std_logic_vector v(ieee::index_range::to(0, static_cast<std::int32_t>(width) - 1),
                             ieee::std_ulogic::W);
    reader->get_field(v);
    return ieee::to_string(v);
  }
  // Every data line of the open file, as next_line leaves them.
  std::vector<std::string> data_lines() {
    std::vector<std::string> lines;
    while (next()) lines.push_back(line_text());
    return lines;
  }
  // The lines printed since the previous call.
  std::vector<std::string> new_output() {
    const std::string all = out.text();
    std::vector<std::string> lines;
    std::size_t from = seen_;
    for (std::size_t nl; (nl = all.find('\n', from)) != std::string::npos; from = nl + 1) {
      lines.push_back(all.substr(from, nl - from));
    }
    seen_ = from;
    return lines;
  }
  // The messages printed since the previous call, with their kind ("report: ..." or
  // "assertion: ...").
  std::vector<std::string> new_messages() {
    std::vector<std::string> m;
    for (const auto& l : new_output()) {
      const report_line r = split_report(l);
      const std::string kind = r.kind == "(report error)"      ? "report: "
                               : r.kind == "(assertion error)" ? "assertion: "
                                                               : "?" + r.kind + ": ";
      m.push_back(kind + r.message);
    }
    return m;
  }

  test_support::fresh_kernel fk;
  test_support::output_capture out;
  fenlock::file_reader_t* reader = fk.sim().construct_zeroed<fenlock::file_reader_t>();

private:
  std::size_t seen_ = 0;
};

// The decoding messages, as the reader's callers see them.
namespace msg {
inline const std::string read_end =
    "report: STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) End of string encountered";
inline const std::string read_underscore_first =
    "report: STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) String begins with an \"_\"";
inline const std::string read_two_underscores =
    "report: STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) Two underscores detected in input string "
    "\"__\"";
inline std::string read_bad(const std::string& c) {
  return "report: STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) Error: Character '" + c +
         "' read, expected STD_ULOGIC literal.";
}
inline const std::string hread_end = "report: STD_LOGIC_1164.HREAD End of string encountered";
inline const std::string hread_underscore_first =
    "report: STD_LOGIC_1164.HREAD String begins with an \"_\"";
inline const std::string hread_two_underscores =
    "report: STD_LOGIC_1164.HREAD Two underscores detected in input string \"__\"";
inline const std::string hread_truncated = "report: STD_LOGIC_1164.HREAD Vector truncated";
inline std::string hread_bad(const std::string& c) {
  return "assertion: STD_LOGIC_1164.HREAD Error: Read a '" + c +
         "', expected a Hex character (0-F).";
}
} // namespace msg

} // namespace fenlock_test
