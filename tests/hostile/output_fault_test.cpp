// Standard output that fails under a running program: the run must end at once with status 1
// (or by the pipe signal), never hang, never dump core, never claim success.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <tuple>
#include <vector>

#include "hostile_support.h"
#include "test_support.h"

namespace {

using hostile::stdout_mode;

// One case, whose whole output waits in the buffer until the end; and enough cases that the
// buffer is written many times while the run goes on.
std::string vectors(bool large) {
  if (!large) return "0 1 1\n";
  std::string s;
  for (int i = 0; i < 200'000; ++i) s += "0 1 1\n";
  return s;
}

struct fault {
  const char* name;
  stdout_mode out;
  bool ignore_sigpipe;
  int exit_status; // -1: ended by a signal
  int signal;
};

class OutputFault : public programs::sandboxed<
                        ::testing::TestWithParam<std::tuple<const char*, fault, bool /*large*/>>> {
};

TEST_P(OutputFault, EndsTheRunWithoutCrashOrHang) {
  const auto& [name, f, large] = GetParam();
  const auto& p = programs::find(name);
  const std::string file = test_support::write_temp_file(vectors(large));
  hostile::child_options o;
  o.out = f.out;
  o.ignore_sigpipe = f.ignore_sigpipe;
  const auto r = hostile::run_program(p, file, o);
  test_support::remove_temp_files();
  EXPECT_FALSE(r.timed_out);
  EXPECT_FALSE(r.core_dumped);
  EXPECT_EQ(r.exit_status, f.exit_status);
  EXPECT_EQ(r.signal, f.signal);
  EXPECT_EQ(r.err, "");
}

const fault faults[] = {
    // "text_write failed": the fatal lines cannot be written either, so only the status shows.
    {"DevFull", stdout_mode::dev_full, false, 1, 0},
    {"Closed", stdout_mode::closed, false, 1, 0},
    {"NoReader", stdout_mode::no_reader, false, -1, SIGPIPE},
    {"NoReaderPipeSignalIgnored", stdout_mode::no_reader, true, 1, 0},
    // Only a run that writes after the first bytes can notice the reader leaving.
    {"ReaderLeavesEarly", stdout_mode::early_close, false, -1, SIGPIPE},
    {"ReaderLeavesEarlyPipeSignalIgnored", stdout_mode::early_close, true, 1, 0},
};

std::vector<std::tuple<const char*, fault, bool>> fault_cases() {
  std::vector<std::tuple<const char*, fault, bool>> cases;
  for (const char* name : {"pelmora", "sulvane", "tavisk", "quenlow", "dromely"}) {
    for (const fault& f : faults) {
      for (bool large : {false, true}) {
        if (f.out != stdout_mode::early_close || large) cases.emplace_back(name, f, large);
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, OutputFault, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) +
                                  std::get<1>(info.param).name +
                                  (std::get<2>(info.param) ? "ManyCases" : "OneCase");
                         });

} // namespace
