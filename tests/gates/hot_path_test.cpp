// Gate processes on the hot path: no allocation per event in steady state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "gate_bench.h"

namespace {
bool counting = false;
std::size_t allocations = 0;
} // namespace

// Counts every allocation of the program while counting is set.
void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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
    b.on_step([](std::size_t i) { counting = i + 1 >= 81; });
    allocations = 0;
    b.run(false);
    counting = false;
    EXPECT_EQ(b.samples().size(), script.size());
    EXPECT_EQ(allocations, 0u);
  }
}

} // namespace
} // namespace gate_test
