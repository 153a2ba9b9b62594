// Gate processes on the hot path: no allocation per event in steady state.
#include <gtest/gtest.h>

#include "counting_new.h"
#include "gate_bench.h"

namespace gate_test {
namespace {

TEST(GateHotPath, SteadyStateEventsAllocateNothing) {
  for (gate g : all_gates) {
    SCOPED_TRACE(name_of(g));
    // Every pair of the nine values twice; the first round warms the kernel's lists up.
    std::vector<step> script;
    for (int round = 0; round < 2; ++round) {
      for (int p = 0; p < 81; ++p) {
        script.push_back({static_cast<std_ulogic>(p / 9), static_cast<std_ulogic>(p % 9)});
      }
    }
    gate_bench b(g, script);
    std::size_t at_second_round = 0;
    b.on_step([&](std::size_t i) {
      if (i + 1 == 81) at_second_round = test_support::allocation_count();
    });
    b.run(false);
    const std::size_t allocations = test_support::allocation_count() - at_second_round;
    EXPECT_EQ(b.samples().size(), script.size());
    EXPECT_EQ(allocations, 0u);
  }
}

} // namespace
} // namespace gate_test
