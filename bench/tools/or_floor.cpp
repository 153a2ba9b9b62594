// The floor: what tavisk's job costs without a kernel. It reads the OR bench's test-vector file
// and writes exactly the lines tavisk writes for it, with no signals, no processes and no
// events; only large buffered reads and writes and a table look-up per case.
//
// Fields of one character are what it understands (the files vector_gen writes, and any file
// whose fields are single logic-value characters); anything else ends it with status 2.
//
//   or_floor [PATH]      PATH defaults to the fixed path tavisk reads
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* default_path =
    "/code/vlsi/riscv/digital_logic/gates/or/sim/data/or_gate_vectors.txt";

// IEEE 1164 OR over "UX01ZWLH-", rows a, columns b, as characters.
constexpr const char* or_rows[9] = {"UUU1UUU1U", "UXX1XXX1X", "UX01XX01X", "111111111", "UXX1XXX1X",
                                    "UXX1XXX1X", "UX01XX01X", "111111111", "UXX1XXX1X"};

// Per byte: its value code 0-8 for a logic-value character, otherwise one of the classes.
constexpr signed char line_end = -1, blank = -2, comment = -3, other = -4;
struct char_classes {
  signed char of[256];
  constexpr char_classes() : of() {
    for (auto& c : of) c = other;
    const char* values = "UX01ZWLH-";
    for (int i = 0; i < 9; ++i)
      of[static_cast<unsigned char>(values[i])] = static_cast<signed char>(i);
    of[static_cast<unsigned char>('\n')] = line_end;
    of[static_cast<unsigned char>('\r')] = line_end;
    of[static_cast<unsigned char>(' ')] = blank;
    of[static_cast<unsigned char>('\t')] = blank;
    of[static_cast<unsigned char>('#')] = comment;
  }
};
constexpr char_classes classes;
inline signed char class_of(char c) {
  return classes.of[static_cast<unsigned char>(c)];
}

constexpr std::size_t in_size = 1 << 20;
constexpr std::size_t out_size = 1 << 20;
char in_buffer[in_size + 8]; // room for the sentinel and for looking ahead
char out_buffer[out_size];
std::size_t out_used = 0;

void write_all(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(1, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::perror("or_floor: write");
      std::exit(1);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void flush() {
  write_all(out_buffer, out_used);
  out_used = 0;
}

void put(const char* text, std::size_t size) {
  if (out_size - out_used < size) flush();
  std::memcpy(out_buffer + out_used, text, size);
  out_used += size;
}
void put(const char* text) {
  put(text, std::strlen(text));
}

[[noreturn]] void unsupported() {
  flush();
  std::fputs("or_floor: a field that is not one logic-value character\n", stderr);
  std::exit(2);
}

// The case line kept ready: indent, case number right-aligned to at least four columns, then
// the fixed text with the expected value, the actual value and the status patched in.
struct case_line {
  char text[96];
  std::size_t tail = 11; // where ": Expeced:" starts: after the indent and the number
  case_line() {
    std::memcpy(text, "          1", 11);
    write_tail();
  }
  void write_tail() { std::memcpy(text + tail, ": Expeced:? Actual:?  [OK]  \n", 29); }
  std::size_t size() const { return tail + 29; }
  // The next case number, digit by digit; the number grows a column only at a power of ten.
  void increment() {
    std::size_t i = tail - 1;
    while (text[i] == '9') text[i--] = '0';
    if (i >= 7) {
      text[i] = text[i] == ' ' ? '1' : static_cast<char>(text[i] + 1);
      return;
    }
    ++tail;
    text[7] = '1';
    for (std::size_t k = 8; k < tail; ++k) text[k] = '0';
    write_tail();
  }
};

case_line line;
std::int64_t failures = 0;

inline void one_case(int a, int b, int expected) {
  static constexpr char values[] = "UX01ZWLH-";
  const char actual = or_rows[a][b];
  const char wanted = values[expected];
  char* t = line.text + line.tail;
  t[10] = wanted;
  t[19] = actual;
  if (actual == wanted) {
    std::memcpy(t + 20, "  [OK]  ", 8);
  } else {
    std::memcpy(t + 20, "  [FAIL]", 8);
    ++failures;
  }
  const std::size_t n = line.size();
  if (out_size - out_used < n) flush();
  std::memcpy(out_buffer + out_used, line.text, n);
  out_used += n;
  line.increment();
}

// One field as the reader hands it out: blanks skipped; '0' (code 2) at the line's end or at a
// comment, which also ends the line; otherwise the run of up to 64 characters, of which only
// the first is decoded.
int field(const char*& p, bool& line_left) {
  if (!line_left) return 2;
  while (class_of(*p) == blank) ++p;
  const signed char c = class_of(*p);
  if (c == line_end) return 2;
  if (c == comment) {
    line_left = false;
    return 2;
  }
  if (c < 0) unsupported();
  for (int n = 0; n < 64; ++n, ++p) {
    const signed char k = class_of(*p);
    if (k == line_end || k == blank || k == comment) break;
  }
  return c;
}

// Every line in [p, stop); stop[-1] is a line end.
void run_lines(const char* p, const char* stop) {
  while (p < stop) {
    // The common line "a b y\n", checked and taken in one go.
    const signed char a = class_of(p[0]), b = class_of(p[2]), y = class_of(p[4]);
    if ((a | b | y) >= 0 && p[1] == ' ' && p[3] == ' ' && class_of(p[5]) == line_end) {
      one_case(a, b, y);
      p += 6;
      continue;
    }
    while (class_of(*p) == blank) ++p;
    const signed char first = class_of(*p);
    if (first != line_end && first != comment) {
      bool line_left = true;
      const int fa = field(p, line_left);
      const int fb = field(p, line_left);
      const int fy = field(p, line_left);
      one_case(fa, fb, fy);
    }
    while (class_of(*p) != line_end) ++p;
    ++p;
  }
}

} // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : default_path;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "or_floor: cannot open file \"%s\"\n", path);
    return 1;
  }
  put("\n\n     TESTBENCH: tavisk\n     --------------------------------------\n\n");
  std::size_t kept = 0; // bytes of an unfinished line carried to the front
  for (;;) {
    ssize_t n;
    do {
      n = ::read(fd, in_buffer + kept, in_size - kept);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      // The last line may lack its line end.
      in_buffer[kept] = '\n';
      if (kept > 0) run_lines(in_buffer, in_buffer + kept + 1);
      break;
    }
    const std::size_t have = kept + static_cast<std::size_t>(n);
    std::size_t last = have;
    while (last > 0 && class_of(in_buffer[last - 1]) != line_end) --last;
    if (last == 0) {
      if (have == in_size) unsupported(); // a line longer than the buffer
      kept = have;
      continue;
    }
    run_lines(in_buffer, in_buffer + last);
    kept = have - last;
    std::memmove(in_buffer, in_buffer + last, kept);
  }
  ::close(fd);
  put("\n     --------------------------------------\n");
  if (failures != 0) {
    char count[64];
    const int len = std::snprintf(count, sizeof count, "         %lld TEST(S) FAILED\n",
                                  static_cast<long long>(failures));
    put("         !! CRITICAL FAILURE !!\n");
    put(count, static_cast<std::size_t>(len));
  } else {
    put("         SUCCESS\n");
  }
  put("\n");
  flush();
  return 0;
}
