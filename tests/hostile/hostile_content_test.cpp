// Test-vector files that no person would write: every program must end normally with the output
// the format rules give, and its memory must stay bounded by the file's longest line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "format_oracle.h"
#include "hostile_support.h"
#include "test_support.h"

namespace {

constexpr std::size_t mib = 1024 * 1024;

std::string random_bytes() {
  std::mt19937 engine(20240611); // fixed: every run sees the same file
  std::string s(256 * 1024, '\0');
  for (char& c : s) c = static_cast<char>(engine() & 0xff);
  return s;
}

std::string nul_bytes() {
  using namespace std::string_literals;
  std::string s(4096, '\0');
  s += "\n1 \0 0\n\0\0\0 \0 1\r\n0x\0 0 0\n"s;
  return s + std::string(100, '\0'); // a last line without a line end
}

std::string byte_order_mark() {
  return "\xEF\xBB\xBF"
         "1 0 1\n"
         "\xEF\xBB\xBF# a comment after a mark is data\n"
         "0 0 0\n\xEF\xBB\xBF";
}

std::string high_bytes() {
  std::string s;
  for (int b = 128; b < 256; ++b) {
    const char c = static_cast<char>(b);
    // The byte alone, after the hexadecimal prefix, after a no-break space, and inside a field.
    s += std::string{c, ' ', '0', 'x', c, ' ', '\xA0', c, '\n'};
    s += std::string{'1', c, ' ', '\xA0', '1', ' ', '0', 'X', '\xA0', '1', '\n'};
  }
  return s;
}

// 64 MiB on one line without a line end: long blank runs and a field run far past 64 characters.
std::string long_line() {
  std::string s = "1";
  s.append(32 * mib, ' ');
  s += "0 ";
  s.append(64 * mib - s.size(), 'x');
  return s;
}

// A million blank lines of every kind and line end, then one data line.
std::string blank_lines() {
  const char* blanks[] = {"", " ", "\t", " \t "};
  const char* ends[] = {"\n", "\r\n", "\r"};
  std::string s;
  for (int i = 0; i < 1'000'000; ++i) s += std::string(blanks[i % 4]) + ends[i % 3];
  return s + "1 1 1";
}

struct content {
  std::string text;
  std::size_t longest_line;
};

std::size_t longest_line(const std::string& s) {
  std::size_t best = 0, run = 0;
  for (char c : s) {
    run = c == '\n' || c == '\r' ? 0 : run + 1;
    best = std::max(best, run);
  }
  return best;
}

const content& content_named(const std::string& name) {
  static std::map<std::string, content> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    const std::map<std::string, std::string (*)()> makers = {{"RandomBytes", &random_bytes},
                                                             {"NulBytes", &nul_bytes},
                                                             {"ByteOrderMark", &byte_order_mark},
                                                             {"HighBytes", &high_bytes},
                                                             {"LongLine", &long_line},
                                                             {"MillionBlankLines", &blank_lines}};
    std::string text = makers.at(name)();
    const std::size_t longest = longest_line(text);
    it = cache.emplace(name, content{std::move(text), longest}).first;
  }
  return it->second;
}

// The peak resident memory of a run on an empty file: what the program and its sandbox need
// whatever the input.
std::size_t baseline_kib(const programs::program& p) {
  static std::map<std::string, std::size_t> cache;
  auto it = cache.find(p.name);
  if (it == cache.end()) {
    hostile::child_options o;
    o.measure_rss = true;
    const auto r = hostile::run_program(p, test_support::write_temp_file(""), o);
    test_support::remove_temp_files();
    it = cache.emplace(p.name, r.peak_rss_kib).first;
  }
  return it->second;
}

class HostileContent
    : public programs::sandboxed<::testing::TestWithParam<std::tuple<const char*, const char*>>> {};

TEST_P(HostileContent, EndsNormallyWithTheFormatsOutputInBoundedMemory) {
  const auto& [program_name, content_name] = GetParam();
  const auto& p = programs::find(program_name);
  const content& c = content_named(content_name);
  const std::string file = test_support::write_temp_file(c.text);
  hostile::child_options o;
  o.measure_rss = true;
  const auto r = hostile::run_program(p, file, o);
  test_support::remove_temp_files();

  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  const std::string expected = hostile::expected_output(hostile::bench_named(p.name), c.text);
  EXPECT_EQ(hostile::first_difference(hostile::without_locations(r.out), expected), "");
  // The reader holds one line at a time (about 1 x the longest line in practice). A string
  // that grows by doubling may hold up to twice the line, and a sanitizer build keeps freed
  // buffers for a while: 4 x plus 32 MiB is generous, and still fails a program that keeps
  // the file or grows per line.
  const std::size_t bound_kib = baseline_kib(p) + 4 * c.longest_line / 1024 + 32 * 1024;
  EXPECT_LE(r.peak_rss_kib, bound_kib) << "baseline " << baseline_kib(p) << " KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HostileContent,
    ::testing::Combine(::testing::Values("pelmora", "sulvane", "tavisk", "quenlow", "dromely"),
                       ::testing::Values("RandomBytes", "NulBytes", "ByteOrderMark", "HighBytes",
                                         "LongLine", "MillionBlankLines")),
    [](const auto& info) {
      return std::string(std::get<0>(info.param)) + std::get<1>(info.param);
    });

// The model itself, on the cases the format spells out, so that agreeing with it means
// something.
TEST(FormatOracle, GivesTheDocumentedOutputs) {
  const auto& tavisk = hostile::bench_named("tavisk");
  EXPECT_EQ(hostile::expected_output(tavisk, "0 0 0\n0 1 1\n1 1 0\n"),
            "\n\n     TESTBENCH: tavisk\n     --------------------------------------\n\n"
            "          1: Expeced:0 Actual:0  [OK]  \n"
            "          2: Expeced:1 Actual:1  [OK]  \n"
            "          3: Expeced:0 Actual:1  [FAIL]\n\n"
            "     --------------------------------------\n"
            "         !! CRITICAL FAILURE !!\n         1 TEST(S) FAILED\n\n");
  EXPECT_EQ(hostile::expected_output(tavisk, "# only\n \t\r\n").size(), 133u);
  const std::string decoded = hostile::expected_output(tavisk, "0 0 x\n0 0 0xF\n");
  EXPECT_NE(decoded.find("@0ms:(report error): STD_LOGIC_1164.READ(STD_ULOGIC_VECTOR) Error: "
                         "Character 'x' read, expected STD_ULOGIC literal.\n"),
            std::string::npos);
  EXPECT_NE(decoded.find("@10ns:(report error): STD_LOGIC_1164.HREAD Vector truncated\n"),
            std::string::npos);
}

} // namespace
