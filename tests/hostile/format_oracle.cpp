#include "format_oracle.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace hostile {

namespace {

constexpr char no_break_space = static_cast<char>(160);

bool is_value_char(char c) {
  return std::string_view("UX01ZWLH-").find(c) != std::string_view::npos;
}
bool is_high(char c) {
  return c == '1' || c == 'H';
}
bool is_low(char c) {
  return c == '0' || c == 'L';
}

// The gates' functions as IEEE 1164 defines them: a strong or weak 1 or 0 decides where it
// can, 'U' wins over every other unknown, anything else unknown gives 'X'.
char not_of(char a) {
  if (a == 'U') return 'U';
  if (is_low(a)) return '1';
  if (is_high(a)) return '0';
  return 'X';
}
char or_of(char a, char b) {
  if (is_high(a) || is_high(b)) return '1';
  if (a == 'U' || b == 'U') return 'U';
  if (is_low(a) && is_low(b)) return '0';
  return 'X';
}
char and_of(char a, char b) {
  if (is_low(a) || is_low(b)) return '0';
  if (a == 'U' || b == 'U') return 'U';
  if (is_high(a) && is_high(b)) return '1';
  return 'X';
}
char not_gate(char a, char) {
  return not_of(a);
}
char or_gate(char a, char b) {
  return or_of(a, b);
}
char nor_gate(char a, char b) {
  return not_of(or_of(a, b));
}
char nand_gate(char a, char b) {
  return not_of(and_of(a, b));
}
char xnor_gate(char a, char b) {
  if (a == 'U' || b == 'U') return 'U';
  if (!(is_low(a) || is_high(a)) || !(is_low(b) || is_high(b))) return 'X';
  return is_high(a) == is_high(b) ? '1' : '0';
}

// "10ns": the time in the largest unit that divides it; time 0 is "0ms".
std::string time_image(std::int64_t fs) {
  const struct {
    std::int64_t size;
    const char* name;
  } units[] = {{1'000'000'000'000, "ms"},
               {1'000'000'000, "us"},
               {1'000'000, "ns"},
               {1'000, "ps"},
               {1, "fs"}};
  for (const auto& u : units) {
    if (fs % u.size == 0) return std::to_string(fs / u.size) + u.name;
  }
  return {};
}

// One field decoded into a one-element value, with the report line it causes (without its
// location), at simulated time now.
char decode_one(std::string_view field, std::int64_t now, std::string& out) {
  const auto report = [&](std::string_view kind, const std::string& text) {
    // Appended piece by piece: g++ 12 at -O3 warns (-Wrestrict) inside std::string's
    // operator+ on a chain of temporaries that starts with a literal.
    out += '@';
    out += time_image(now);
    out += ":(";
    out += kind;
    out += " error): ";
    out += text;
    out += '\n';
    return 'U';
  };
  if (field.empty()) return '0'; // no field: no message
  const bool hex = field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
  std::string_view digits = hex ? field.substr(2) : field;
  while (!digits.empty() && digits.front() == no_break_space) digits.remove_prefix(1);
  if (!hex) {
    const std::string head = "STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) ";
    if (digits.empty()) return report("report", head + "End of string encountered");
    const char c = digits.front();
    if (is_value_char(c)) return c;
    if (c == '_') return report("report", head + "String begins with an \"_\"");
    return report("report", head + "Error: Character '" + std::string(1, c) +
                                "' read, expected STD_ULOGIC literal.");
  }
  const std::string head = "STD_LOGIC_1164.HREAD ";
  if (digits.empty()) return report("report", head + "End of string encountered");
  const char c = digits.front();
  if (c == '0' || c == '1' || c == 'X' || c == 'Z') return c;
  if ((c >= '2' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
    return report("report", head + "Vector truncated");
  }
  if (c == '_') return report("report", head + "String begins with an \"_\"");
  return report("assertion", head + "Error: Read a '" + std::string(1, c) +
                                 "', expected a Hex character (0-F).");
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The next field of a data line, taken off its front; empty when there is none (a '#' where a
// field begins ends the line).
std::string_view next_field(std::string_view& line) {
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  if (!line.empty() && line.front() == '#') line = {};
  std::size_t n = 0;
  while (n < line.size() && n < 64 && !is_blank(line[n]) && line[n] != '#') ++n;
  const std::string_view field = line.substr(0, n);
  line.remove_prefix(n);
  return field;
}

std::string pad_left(std::int64_t n) {
  std::string s = std::to_string(n);
  return s.size() < 4 ? std::string(4 - s.size(), ' ') + s : s;
}

} // namespace

const bench_model& bench_named(std::string_view name) {
  static const std::vector<bench_model> benches = {
      {"pelmora", false, &not_gate}, {"sulvane", true, &xnor_gate}, {"tavisk", true, &or_gate},
      {"quenlow", true, &nor_gate},  {"dromely", true, &nand_gate},
  };
  for (const auto& b : benches) {
    if (b.name == name) return b;
  }
  throw std::runtime_error("no bench " + std::string(name));
}

std::string expected_output(const bench_model& bench, std::string_view file) {
  const std::string rule = "     --------------------------------------";
  std::string out = "\n\n     TESTBENCH: " + bench.name + "\n" + rule + "\n\n";
  std::int64_t cases = 0, failures = 0;
  std::size_t at = 0;
  while (at < file.size()) {
    // One line: up to LF, CR LF or a lone CR.
    std::size_t end = at;
    while (end < file.size() && file[end] != '\n' && file[end] != '\r') ++end;
    std::string_view line = file.substr(at, end - at);
    at = end;
    if (at < file.size() && file[at] == '\r' && at + 1 < file.size() && file[at + 1] == '\n') {
      ++at;
    }
    if (at < file.size()) ++at;
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    // A data line: its fields are read when the case is driven, 10 ns before it is compared.
    const std::int64_t now = cases * 10'000'000;
    const char a = decode_one(next_field(line), now, out);
    const char b = bench.two_inputs ? decode_one(next_field(line), now, out) : '0';
    const char expected = decode_one(next_field(line), now, out);
    const char actual = bench.gate(a, b);
    ++cases;
    const bool ok = expected == actual;
    failures += ok ? 0 : 1;
    out += "       " + pad_left(cases) + ": Expeced:" + std::string(1, expected) +
           " Actual:" + std::string(1, actual) + (ok ? "  [OK]  " : "  [FAIL]") + "\n";
  }
  out += "\n" + rule + "\n";
  if (failures == 0) {
    out += "         SUCCESS\n";
  } else {
    out += "         !! CRITICAL FAILURE !!\n         " + std::to_string(failures) +
           " TEST(S) FAILED\n";
  }
  return out + "\n";
}

std::string without_locations(std::string_view out) {
  std::string s;
  while (!out.empty()) {
    const std::size_t end = out.find('\n');
    const std::string_view line =
        out.substr(0, end == std::string_view::npos ? out.size() : end + 1);
    out.remove_prefix(line.size());
    const std::size_t at = line.find(":@");
    s.append(at == std::string_view::npos ? line : line.substr(at + 1));
  }
  return s;
}

} // namespace hostile
