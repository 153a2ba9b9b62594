// The programs' standard output under signals, a slow non-blocking reader, and an output that
// is the test-vector file itself.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "format_oracle.h"
#include "hostile_support.h"
#include "test_support.h"

namespace {

const char* const program_names[] = {"pelmora", "sulvane", "tavisk", "quenlow", "dromely"};

// A long run whose output (about 40 bytes a case) is many times the output buffer and the
// pipe: every input combination of '0' and '1', a failed case now and then.
std::string long_run(const hostile::bench_model& bench, int cases) {
  std::string s;
  for (int i = 0; i < cases; ++i) {
    const char a = (i & 1) != 0 ? '1' : '0';
    const char b = (i & 2) != 0 ? '1' : '0';
    char y = bench.gate(a, b);
    if (i % 7 == 3) y = y == '0' ? '1' : '0';
    s += a;
    if (bench.two_inputs) s += std::string{' ', b};
    s += std::string{' ', y, '\n'};
  }
  return s;
}

struct long_run_case {
  std::string vectors;
  std::string expected; // the whole output of a run to its end
};

const long_run_case& long_run_for(const std::string& name) {
  static std::map<std::string, long_run_case> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    const auto& bench = hostile::bench_named(name);
    // Long enough that megabytes are still to come after the latest signal point: the
    // signal reaches the program through the sandbox's shell, which a loaded machine may keep
    // waiting while the reader drains what the program has written.
    std::string v = long_run(bench, 400'000);
    std::string e = hostile::expected_output(bench, v);
    it = cache.emplace(name, long_run_case{std::move(v), std::move(e)}).first;
  }
  return it->second;
}

// Where the signal comes: the byte count read before it, and whether the reader stops there
// until the program waits for the pipe, so that the signal finds it in the middle of a write.
struct signal_point {
  const char* name;
  std::size_t after;
  bool reader_paused;
};

const signal_point signal_points[] = {
    {"AtTheFirstBytes", 1, false},
    {"AfterOneMiB", 1 << 20, false},
    {"AfterThreeMiB", 3 << 20, false},
    {"DuringABlockedWrite", 1 << 20, true},
};

struct named_signal {
  const char* name;
  int number;
};

const named_signal signals[] = {{"Int", SIGINT}, {"Term", SIGTERM}, {"Hup", SIGHUP}};

class SignalDuringRun
    : public ::testing::TestWithParam<std::tuple<const char*, named_signal, signal_point>> {};

// The run ends by the signal itself, its output a prefix of the whole run's output that ends
// on a line end: the lines written are whole and are the run's own, in order.
TEST_P(SignalDuringRun, EndsOnAWholeLineWithTheSignalsStatus) {
  const auto& [name, sig, point] = GetParam();
  const auto& p = programs::find(name);
  const long_run_case& c = long_run_for(name);
  // The program cannot have ended before the signal: more than its buffer and the pipe's are
  // still to come when it is sent.
  ASSERT_LT(point.after + (1u << 18), c.expected.size());
  const std::string file = test_support::write_temp_file(c.vectors);
  hostile::child_options o;
  // Small reads, which leave the pipe part full: the program's write of its buffer then puts
  // out part of it and waits for the rest, and a signal there finds it in the middle of a line.
  o.read_size = 4093;
  o.signal = sig.number;
  o.signal_after = point.after;
  if (point.reader_paused) o.pause_after = point.after;
  const auto r = hostile::run_program(p, file, o);
  test_support::remove_temp_files();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, sig.number);
  EXPECT_FALSE(r.core_dumped);
  EXPECT_EQ(r.err, "");
  ASSERT_GE(r.out.size(), point.after);
  ASSERT_LT(r.out.size(), c.expected.size());
  EXPECT_EQ(r.out.back(), '\n') << "the last line is torn";
  EXPECT_EQ(hostile::first_difference(r.out, c.expected.substr(0, r.out.size())), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalDuringRun,
                         ::testing::Combine(::testing::ValuesIn(program_names),
                                            ::testing::ValuesIn(signals),
                                            ::testing::ValuesIn(signal_points)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) +
                                  std::get<1>(info.param).name + std::get<2>(info.param).name;
                         });

class SlowReader : public ::testing::TestWithParam<const char*> {};

// Standard output on a non-blocking pipe whose reader is late: the program finds the pipe full
// (the reader waits until the program sleeps, which it can only do waiting for the pipe), waits
// for it, and goes on; nothing is lost and the run ends normally.
TEST_P(SlowReader, NonBlockingStandardOutputLosesNothing) {
  const auto& p = programs::find(GetParam());
  const long_run_case& c = long_run_for(GetParam());
  const std::string file = test_support::write_temp_file(c.vectors);
  hostile::child_options o;
  o.nonblocking_stdout = true;
  o.pause_after = 1;
  const auto r = hostile::run_program(p, file, o);
  test_support::remove_temp_files();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(hostile::first_difference(r.out, c.expected), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, SlowReader, ::testing::ValuesIn(program_names));

// How the program's standard output is made its own test-vector file, by a shell inside the
// sandbox; the shell then copies the file out for the test to look at.
struct own_output_case {
  const char* name;
  const char* redirection;
  bool file_emptied_first; // ">" empties the file before the program starts
  bool message_on_stderr;  // false: standard error is the file too, so nowhere is left
};

const own_output_case own_output_cases[] = {
    {"Appended", ">> \"$1\"", false, true},
    {"Truncated", "> \"$1\"", true, true},
    {"AppendedWithStandardError", ">> \"$1\" 2>&1", false, false},
};

class OwnOutputAsInput : public ::testing::TestWithParam<std::tuple<const char*, own_output_case>> {
};

// The run stops before its first case with the kernel's fatal lines, naming the file, on
// standard error (standard output being the file), exit status 1, and the file as it was.
TEST_P(OwnOutputAsInput, IsRefusedAndTheFileLeftAsItWas) {
  const auto& [name, c] = GetParam();
  const auto& p = programs::find(name);
  const std::string vectors = "0 1 1\n1 1 1\n0 0 0\n";
  const std::string file = test_support::write_temp_file(vectors);
  // The sandbox's root holds /tmp but not the build: the program runs from a copy there.
  char dir_template[] = "/tmp/own-output-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const std::filesystem::path dir = dir_template;
  const std::string copy = dir / p.name, after = dir / "after";
  std::filesystem::copy_file(p.binary, copy);
  const std::string script =
      std::string("\"$0\" ") + c.redirection + "; s=$?; cat \"$1\" > \"$2\"; exit $s";
  const auto r = hostile::run(
      {SANDBOX_RUN, p.vector_path, file, "/bin/sh", "-c", script, copy, p.vector_path, after});
  std::ifstream in(after, std::ios::binary);
  std::stringstream file_after;
  file_after << in.rdbuf();
  std::filesystem::remove_all(dir);
  test_support::remove_temp_files();

  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, "");
  const std::string message = copy + ":error: cannot read file \"" + p.vector_path +
                              "\": it is also the standard output\nin process ." + p.name +
                              "(sim).P0\n" + copy + ":error: simulation failed\n";
  EXPECT_EQ(r.err, c.message_on_stderr ? message : "");
  EXPECT_EQ(file_after.str(), c.file_emptied_first ? "" : vectors);
}

INSTANTIATE_TEST_SUITE_P(Programs, OwnOutputAsInput,
                         ::testing::Combine(::testing::ValuesIn(program_names),
                                            ::testing::ValuesIn(own_output_cases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) +
                                  std::get<1>(info.param).name;
                         });

} // namespace
