// Writes an N-case test-vector file for one gate's bench: random one-character inputs, the
// value the gate gives as the expected field except for a small share of deliberate failures,
// and a few comment and blank lines. Prints the number of deliberate failures.
//
//   vector_gen KIND CASES OUT [SEED]     KIND: not, or, nor, nand, xnor
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ieee/std_logic_1164.h"

namespace {

using ieee::std_ulogic;

// splitmix64: reproducible from the seed on every machine.
struct random_bits {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
};

enum class gate_kind { not_gate, or_gate, nor_gate, nand_gate, xnor_gate };

bool parse_kind(std::string_view s, gate_kind& k) {
  if (s == "not")
    k = gate_kind::not_gate;
  else if (s == "or")
    k = gate_kind::or_gate;
  else if (s == "nor")
    k = gate_kind::nor_gate;
  else if (s == "nand")
    k = gate_kind::nand_gate;
  else if (s == "xnor")
    k = gate_kind::xnor_gate;
  else
    return false;
  return true;
}

// What the gate under test drives for these inputs; xnor_gate is built of two NAND gates and
// an OR gate, so its value is computed the same way.
std_ulogic gate_value(gate_kind k, std_ulogic a, std_ulogic b) {
  switch (k) {
  case gate_kind::not_gate:
    return ~a;
  case gate_kind::or_gate:
    return a | b;
  case gate_kind::nor_gate:
    return ieee::nor(a, b);
  case gate_kind::nand_gate:
    return ieee::nand(a, b);
  case gate_kind::xnor_gate:
    return ieee::nand(ieee::nand(a, b), a | b);
  }
  return std_ulogic::U;
}

// Mostly '0' and '1', so that inputs change and the gates run; now and then any of the nine.
std_ulogic random_input(random_bits& r) {
  if (r.below(8) != 0) return r.below(2) ? std_ulogic::one : std_ulogic::zero;
  return static_cast<std_ulogic>(r.below(ieee::value_count));
}

} // namespace

int main(int argc, char** argv) {
  gate_kind kind{};
  if (argc < 4 || !parse_kind(argv[1], kind)) {
    std::fprintf(stderr, "usage: %s not|or|nor|nand|xnor CASES OUT [SEED]\n", argv[0]);
    return 2;
  }
  const unsigned long long cases = std::strtoull(argv[2], nullptr, 10);
  random_bits r{argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 20240607ULL};
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  const bool two_inputs = kind != gate_kind::not_gate;
  std::fprintf(out, "# %s_gate vectors: %llu random cases\n", argv[1], cases);
  std::fputs(two_inputs ? "# fields: a b expected\n\n" : "# fields: a expected\n\n", out);
  unsigned long long failures = 0;
  for (unsigned long long i = 0; i < cases; ++i) {
    if (i % 250000 == 0 && i != 0) {
      std::fprintf(out, "\n  # block %llu\n\n", i / 250000);
    }
    const std_ulogic a = random_input(r);
    const std_ulogic b = two_inputs ? random_input(r) : std_ulogic::U;
    std_ulogic expected = gate_value(kind, a, b);
    // About one case in a thousand expects a wrong value on purpose.
    if (r.below(1000) == 0) {
      expected = static_cast<std_ulogic>((ieee::code(expected) + 1 + r.below(8)) % 9);
      ++failures;
    }
    char line[8];
    std::size_t n = 0;
    line[n++] = ieee::to_char(a);
    line[n++] = ' ';
    if (two_inputs) {
      line[n++] = ieee::to_char(b);
      line[n++] = ' ';
    }
    line[n++] = ieee::to_char(expected);
    line[n++] = '\n';
    std::fwrite(line, 1, n, out);
  }
  std::fputs("# end\n", out);
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  std::printf("%llu\n", failures);
  return 0;
}
