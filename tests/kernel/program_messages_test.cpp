// The kernel's report lines, fatal error lines, exit status and run options, seen from
// outside: a small program on the kernel runs as a child process.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

using test_support::run_child;

const std::string probe = KERNEL_PROBE_PATH;
const std::string bad_settings = PROBE_BAD_SETTINGS_PATH;
const std::string exit_probe = EXIT_PROBE_PATH;

struct probe_case {
  const char* scenario;
  std::string expected_out;
  int exit_status;
};

void PrintTo(const probe_case& c, std::ostream* os) {
  *os << '"' << c.scenario << '"';
}

class ProbeScenario : public ::testing::TestWithParam<probe_case> {};

TEST_P(ProbeScenario, PrintsExactlyTheseLines) {
  const probe_case& c = GetParam();
  const auto r = run_child({probe}, {std::string("KERNEL_PROBE=") + c.scenario});
  const std::string p = probe + ":error: ";
  std::string expected = c.expected_out;
  // "$" stands for the invocation's error prefix.
  for (std::size_t at; (at = expected.find('$')) != std::string::npos;) expected.replace(at, 1, p);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, c.exit_status);
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, ProbeScenario,
    ::testing::Values(
        probe_case{"", "started\nfinished\n", 0},
        probe_case{"report",
                   "started\n"
                   "ieee/src/where.cpp:12:7:@10ns:(report error): something odd\n"
                   "lib/x.cpp:1:2:@10ns:(assertion warning): careful\n"
                   "a.cpp:3:4:@10000001fs:(report note): late\n"
                   "finished\n",
                   0},
        probe_case{"failure",
                   "started\na.cpp:3:4:@10ns:(report failure): stop here\n$simulation failed\n", 1},
        probe_case{"open",
                   "started\n$cannot open file \"/nonexistent/file.txt\"\n"
                   "in process .probe(sim).P0\n$simulation failed\n",
                   1},
        probe_case{"index",
                   "started\n$index (5) out of bounds (3 downto 0) at lib/y.cpp:42\n"
                   "in process .probe(sim).P0\n$simulation failed\n",
                   1},
        probe_case{"bound",
                   "started\n$bound check failure at /code/x:664\n"
                   "in process .probe(sim).P0\n$simulation failed\n",
                   1},
        probe_case{"null",
                   "started\n$NULL access dereferenced\nin process .probe(sim).P0\n"
                   "$simulation failed\n",
                   1},
        probe_case{"exit", "started\nleaving\n", 0},
        probe_case{"elaboration", "$broken during elaboration\n$error during elaboration\n", 1},
        probe_case{"elaboration-open",
                   "$cannot open file \"/nonexistent\"\n$error during elaboration\n", 1}),
    [](const auto& info) {
      std::string n = info.param.scenario;
      if (n.empty()) return std::string("Plain");
      std::string out;
      bool up = true;
      for (char ch : n) {
        if (ch == '-') {
          up = true;
          continue;
        }
        out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        up = false;
      }
      return out;
    });

TEST(RunOptions, GenericOverrideStopsElaborationBeforeTheDesignRuns) {
  const auto r = run_child({probe, "-gwidth=3"});
  EXPECT_EQ(r.out, probe + ":error: cannot find in top entity generic 'width'\n" + probe +
                       ":error: error during elaboration\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(RunOptions, NoRunElaboratesWithoutSimulating) {
  const auto r = run_child({probe, "--no-run"}, {"KERNEL_PROBE=open"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_status, 0);
}

TEST(RunOptions, AnyOtherArgumentIsRefused) {
  for (const char* arg : {"--foo", "-g", "-gnovalue", "-g=3", "vectors.txt"}) {
    SCOPED_TRACE(arg);
    const auto r = run_child({probe, arg});
    EXPECT_EQ(r.out.rfind(probe + ":error: unrecognised argument '" + arg + "'", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("started"), 0u);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 1);
  }
}

TEST(Settings, AUnitBuiltForOtherWidthsIsRefusedBeforeItsEntryRuns) {
  const auto r = run_child({bad_settings});
  EXPECT_EQ(r.out.find("elaborated"), std::string::npos);
  EXPECT_NE(r.out.find("integer 64 bits"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_status, 1);
}

// A main of its own that never flushes: every line it wrote through the standard output comes
// out, in order, however the program ends normally, whichever objects' destructors or exit
// handlers print the last lines.
TEST(StandardOutput, EveryLineWrittenReachesTheFileAtEveryNormalEnd) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "line " + std::to_string(i) + " of many\n";
  std::string lines_200_kb;
  for (int i = 0; i < 2000; ++i) lines_200_kb += std::string(99, 'x') + "\n";
  const struct {
    const char* how;
    std::string out;
    int exit_status;
  } cases[] = {
      {"return", "hello\n", 0},
      {"exit", "hello\n", 3},
      {"report", "src/outside.cpp:5:1:@0ms:(report warning): no simulation here\n", 0},
      {"many", many, 0},
      {"run-then-return", "in the run\nrun over\nafter the run\n", 0},
      {"exit-in-run", "in the run\n", 0},
      {"destructor", "hello\nprinted by a destructor\n", 0},
      // The first-made object is of the earliest priority a program may give its objects.
      {"destructors",
       "hello\nprinted by a destructor\nprinted by the first-made object's destructor\n", 0},
      {"exit-handler", "hello\nprinted by an exit handler\n", 0},
      {"200-kb-in-destructor", "hello\n" + lines_200_kb, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const auto r = run_child({exit_probe, c.how});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, c.exit_status);
  }
}

// Where the child's standard output goes.
enum class output_to { null, full, gone_reader };

// Runs argv with standard output on /dev/null, on /dev/full, or on a pipe whose reader has
// gone (closed before the child starts, so its first write there fails).
test_support::child_result run_with_standard_output(const std::vector<std::string>& argv,
                                                    output_to to) {
  int out = -1;
  if (to == output_to::gone_reader) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    ::close(p[0]);
    out = p[1];
  } else {
    out = ::open(to == output_to::null ? "/dev/null" : "/dev/full", O_WRONLY | O_CLOEXEC);
  }
  if (out < 0) throw std::runtime_error("cannot open the child's standard output");
  const auto r = test_support::run_child_with_output(argv, out);
  ::close(out);
  return r;
}

std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// The standard output fails at the end, or is not written for the reader has gone: a file
// that the program left to exit to write out and close still gets its bytes, whatever was
// printed and wherever. A failed write makes the status 1, with nothing on standard error; a
// reader that has gone ends the program by SIGPIPE, as it ends a C program.
TEST(StandardOutput, AFailedWriteAtTheEndLosesNoOtherFile) {
  const std::string written = "written with fopen and fputs, never closed\n";
  const struct {
    const char* how;
    output_to to;
    int exit_status;
    int signal;
  } cases[] = {
      {"return", output_to::null, 0, 0},
      {"return", output_to::full, 1, 0},
      {"exit", output_to::full, 1, 0},
      {"destructors", output_to::full, 1, 0},
      {"return", output_to::gone_reader, -1, SIGPIPE},
      {"destructors", output_to::gone_reader, -1, SIGPIPE},
      {"200-kb-in-destructor", output_to::null, 0, 0},
      {"200-kb-in-destructor", output_to::full, 1, 0},
      {"200-kb-in-exit-handler", output_to::full, 1, 0},
      {"200-kb-in-main", output_to::full, 1, 0},
      {"200-kb-in-run", output_to::full, 1, 0},
  };
  const char* const names[] = {"/dev/null", "/dev/full", "a pipe whose reader has gone"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " to " + names[static_cast<int>(c.to)]);
    const std::string file = test_support::write_temp_file("");
    const auto r = run_with_standard_output({exit_probe, c.how, file}, c.to);
    EXPECT_EQ(r.exit_status, c.exit_status);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(contents_of(file), written);
  }
  test_support::remove_temp_files();
}

// In a run of a main of its own, a failed write ends the run and comes to that main as the
// kernel's fatal error, which the main may catch; no fatal lines are printed for it.
TEST(StandardOutput, AFailedWriteInTheRunOfAMainOfItsOwnComesToThatMain) {
  const auto r = run_with_standard_output({exit_probe, "200-kb-in-run-caught"}, output_to::full);
  EXPECT_EQ(r.err, "run ended by: text_write failed\n");
  EXPECT_EQ(r.exit_status, 4);
}

TEST(StandardOutput, FailedWriteIsFatalWithStatusOne) {
  const auto r = run_child({"/bin/sh", "-c", "exec \"$0\" > /dev/full", probe});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "");
}

TEST(StandardOutput, ClosedStandardOutputEndsWithStatusOne) {
  const auto r = run_child({"/bin/sh", "-c", "exec \"$0\" >&-", probe});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "");
}

} // namespace
