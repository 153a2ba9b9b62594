// The 32-bit counters of the bench process at their limit, through counter_probe (tavisk with
// its counters started near 2147483647).
#include <gtest/gtest.h>

#include <string>

#include "hostile_support.h"
#include "test_support.h"

namespace {

const std::string banner =
    "\n\n     TESTBENCH: tavisk\n     --------------------------------------\n\n";

struct limit_case {
  const char* name;
  const char* case_count; // the counters' values when the first case starts
  const char* error_count;
  const char* vectors;
  std::string out; // with the program's path as <program>
  int exit_status;
};

class CounterLimit : public programs::sandboxed<::testing::TestWithParam<limit_case>> {};

TEST_P(CounterLimit, StopsWithTheFatalErrorRatherThanAWrongNumber) {
  const limit_case& c = GetParam();
  programs::program probe = programs::find("tavisk");
  probe.binary = COUNTER_PROBE_PATH;
  const std::string file = test_support::write_temp_file(c.vectors);
  const auto r = hostile::run_program(probe, file, {}, {c.case_count, c.error_count});
  test_support::remove_temp_files();
  EXPECT_EQ(programs::portable(probe, r.out), c.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, c.exit_status);
}

const std::string fatal_tail = "in process .tavisk(sim).P0\n<program>:error: simulation failed\n";
const std::string rule = "     --------------------------------------\n";

INSTANTIATE_TEST_SUITE_P(
    Programs, CounterLimit,
    ::testing::Values(
        // The largest case number is still printed; the count after it does not fit.
        limit_case{"LastCaseNumberFitsThenTheCountStops", "2147483646", "0", "0 0 0\n0 1 1\n",
                   banner + "       2147483646: Expeced:0 Actual:0  [OK]  \n" +
                       "       2147483647: Expeced:1 Actual:1  [OK]  \n" +
                       "<program>:error: case_count would pass 2147483647: too many test cases\n" +
                       fatal_tail,
                   1},
        // Reaching the limit itself is fine: the run ends normally.
        limit_case{"CountReachingTheLimitEndsNormally", "2147483646", "0", "0 1 1\n",
                   banner + "       2147483646: Expeced:1 Actual:1  [OK]  \n\n" + rule +
                       "         SUCCESS\n\n",
                   0},
        limit_case{"FailureCountAtTheLimitIsPrinted", "5", "2147483646", "1 1 0\n",
                   banner + "          5: Expeced:0 Actual:1  [FAIL]\n\n" + rule +
                       "         !! CRITICAL FAILURE !!\n         2147483647 TEST(S) FAILED\n\n",
                   0},
        // A count started below 0 is numbered anew at each case, through 0 and on.
        limit_case{"NegativeStartIsNumberedCaseByCase", "-2", "0", "0 0 0\n0 1 1\n1 0 1\n1 1 1\n",
                   banner + "         -2: Expeced:0 Actual:0  [OK]  \n" +
                       "         -1: Expeced:1 Actual:1  [OK]  \n" +
                       "          0: Expeced:1 Actual:1  [OK]  \n" +
                       "          1: Expeced:1 Actual:1  [OK]  \n\n" + rule +
                       "         SUCCESS\n\n",
                   0},
        // A failure past the limit stops before its case line and before any summary.
        limit_case{"FailureCountPastTheLimitStops", "5", "2147483647", "0 0 0\n1 1 0\n",
                   banner + "          5: Expeced:0 Actual:0  [OK]  \n" +
                       "<program>:error: error_count would pass 2147483647: too many test "
                       "cases\n" +
                       fatal_tail,
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
