// Delta by delta: when gate outputs follow their inputs, and when nothing is assigned at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expected_tables.h"
#include "gate_bench.h"

namespace gate_test {
namespace {

using namespace kernel::literals;
using log_lines = std::vector<std::string>;

std_ulogic from(char c) {
  return *ieee::from_char(c);
}

// Runs the bench observed, and the same bench again without an observer: the kernel takes one
// loop either way, so the samples and every signal's values at each step must agree.
std::unique_ptr<gate_bench> run_both_ways(gate g, const std::vector<step>& script,
                                          std_ulogic a0 = std_ulogic::zero,
                                          std_ulogic b0 = std_ulogic::zero,
                                          std_ulogic y0 = std_ulogic::U) {
  std::vector<std::uint8_t> unobserved;
  {
    gate_bench u(g, script, a0, b0, y0);
    u.run(false);
    unobserved = u.states();
  }
  auto b = std::make_unique<gate_bench>(g, script, a0, b0, y0);
  b->run();
  EXPECT_EQ(b->states(), unobserved) << "with and without an observer";
  return b;
}

// A steady pair of inputs, then at 10 ns another; the log is the one at 10 ns.
struct transition_case {
  gate g;
  const char* from; // i_a then i_b
  const char* to;
  log_lines at_10ns;
};

void expect_transition(const transition_case& c) {
  SCOPED_TRACE(std::string(name_of(c.g)) + " " + c.from + " to " + c.to);
  const std_ulogic a0 = from(c.from[0]), b0 = from(c.from[1]);
  const auto b = run_both_ways(c.g, {{a0, b0}, {from(c.to[0]), from(c.to[1])}}, a0, b0);
  EXPECT_EQ(b->log().at(10_ns), c.at_10ns);
  EXPECT_GT(b->log().slot_checks(), 0u);
}

TEST(BasicGateSettling, OutputFollowsInputEventOneDeltaLater) {
  const transition_case cases[] = {
      {gate::not_gate, "00", "11", {"0:run P0", "1:event s_a=1", "1:run dut.P0", "2:event s_y=0"}},
      {gate::or_gate,
       "00",
       "10",
       {"0:run P0", "1:event s_a=1", "1:update s_b=0", "1:run dut.P0", "2:event s_y=1"}},
      {gate::nor_gate,
       "00",
       "01",
       {"0:run P0", "1:update s_a=0", "1:event s_b=1", "1:run dut.P0", "2:event s_y=0"}},
      // Two input events in one delta run the gate once.
      {gate::nand_gate,
       "00",
       "11",
       {"0:run P0", "1:event s_a=1", "1:event s_b=1", "1:run dut.P0", "2:event s_y=0"}},
  };
  for (const auto& c : cases) expect_transition(c);
}

TEST(BasicGateSettling, FirstRunAssignsTheValueOfTheInitialInputs) {
  const std::pair<gate, const char*> cases[] = {
      {gate::not_gate, "1:event s_y=1"},
      {gate::or_gate, "1:event s_y=0"},
      {gate::nor_gate, "1:event s_y=1"},
      {gate::nand_gate, "1:event s_y=1"},
  };
  for (const auto& [g, update] : cases) {
    SCOPED_TRACE(name_of(g));
    const auto b = run_both_ways(g, {});
    EXPECT_EQ(b->log().at(0), (log_lines{"0:run dut.P0", "0:run P0", update}));
  }
}

// A value equal to the output's driving value asks the kernel for nothing: the output has
// no update at all, not even one without an event.
TEST(BasicGateSettling, UnchangedOutputAsksForNoAssignment) {
  {
    SCOPED_TRACE("not_gate on 'U' from the start");
    gate_bench b(gate::not_gate, {}, 'U'_sl);
    b.run();
    EXPECT_EQ(b.log().at(0), (log_lines{"0:run dut.P0", "0:run P0"}));
    EXPECT_EQ(b.log().entries().size(), 2u);
    EXPECT_EQ(b.top().s_y.value(), 'U'_sl);
    EXPECT_EQ(b.log().slot_checks(), 1u);
    gate_bench u(gate::not_gate, {}, 'U'_sl);
    u.run(false);
    EXPECT_EQ(u.states(), b.states());
  }
  expect_transition({gate::nand_gate,
                     "00",
                     "01",
                     {"0:run P0", "1:update s_a=0", "1:event s_b=1", "1:run dut.P0"}});
  expect_transition(
      {gate::or_gate, "10", "11", {"0:run P0", "1:update s_a=1", "1:event s_b=1", "1:run dut.P0"}});
}

TEST(XnorGateSettling, OutputFollowsThreeDeltasAfterTheInputEvent) {
  const transition_case cases[] = {
      {gate::xnor_gate,
       "00",
       "01",
       {"0:run P0", "1:update s_a=0", "1:event s_b=1", "1:run dut.nand1.P0", "1:run dut.or1.P0",
        "2:event or1_out=1", "2:run dut.nand2.P0", "3:event result=0", "3:run dut.P0",
        "4:event s_y=0"}},
      // Exactly one event on s_y, in delta 4 after the assignment.
      {gate::xnor_gate,
       "01",
       "11",
       {"0:run P0", "1:event s_a=1", "1:update s_b=1", "1:run dut.nand1.P0", "1:run dut.or1.P0",
        "2:event nand1_out=0", "2:run dut.nand2.P0", "3:event result=1", "3:run dut.P0",
        "4:event s_y=1"}},
  };
  for (const auto& c : cases) expect_transition(c);
}

TEST(XnorGateSettling, ActivityStopsEarlyWhenTheOutputStays) {
  const transition_case cases[] = {
      // Neither first-stage output changes: nothing after delta 1.
      {gate::xnor_gate,
       "01",
       "10",
       {"0:run P0", "1:event s_a=1", "1:event s_b=0", "1:run dut.nand1.P0", "1:run dut.or1.P0"}},
      {gate::xnor_gate,
       "10",
       "01",
       {"0:run P0", "1:event s_a=0", "1:event s_b=1", "1:run dut.nand1.P0", "1:run dut.or1.P0"}},
      // Both change together, nand2 keeps its value: nothing after delta 2, no event on s_y.
      {gate::xnor_gate,
       "00",
       "11",
       {"0:run P0", "1:event s_a=1", "1:event s_b=1", "1:run dut.nand1.P0", "1:run dut.or1.P0",
        "2:event nand1_out=0", "2:event or1_out=1", "2:run dut.nand2.P0"}},
      {gate::xnor_gate,
       "11",
       "00",
       {"0:run P0", "1:event s_a=0", "1:event s_b=0", "1:run dut.nand1.P0", "1:run dut.or1.P0",
        "2:event nand1_out=1", "2:event or1_out=0", "2:run dut.nand2.P0"}},
  };
  for (const auto& c : cases) expect_transition(c);
}

// From any steady pair of the nine values to any other, s_y changes at most once, in delta
// 4, to the xnor of the new pair; an unchanged value leaves s_y without any update.
TEST(XnorGateSettling, EveryTransitionChangesTheOutputAtMostOnce) {
  for (int p = 0; p < 81; ++p) {
    for (int q = 0; q < 81; ++q) {
      const step before{static_cast<std_ulogic>(p / 9), static_cast<std_ulogic>(p % 9)};
      const step after{static_cast<std_ulogic>(q / 9), static_cast<std_ulogic>(q % 9)};
      const char y0 = expected_char(xnor_expected, before.a, before.b);
      const char y1 = expected_char(xnor_expected, after.a, after.b);
      const std::string trace{ieee::to_char(before.a), ieee::to_char(before.b), ' ',
                              ieee::to_char(after.a), ieee::to_char(after.b)};
      SCOPED_TRACE(trace);
      const auto b = run_both_ways(gate::xnor_gate, {before, after}, before.a, before.b);
      ASSERT_EQ(b->samples().size(), 2u);
      EXPECT_EQ(ieee::to_char(b->samples()[0]), y0);
      EXPECT_EQ(ieee::to_char(b->samples()[1]), y1);
      const log_lines expected = y0 == y1 ? log_lines{} : log_lines{std::string("4:event=") + y1};
      EXPECT_EQ(b->log().updates_of("s_y", 10_ns), expected);
      const auto& at = b->log().at(10_ns);
      EXPECT_TRUE(std::none_of(at.begin(), at.end(),
                               [](const std::string& l) { return std::stoi(l) > 4; }));
    }
  }
}

TEST(XnorGateSettling, SettlesAtTimeZeroOnTheInitialInputs) {
  {
    gate_bench before(gate::xnor_gate, {});
    EXPECT_EQ(before.top().s_y.value(), 'U'_sl);
  }
  const auto b = run_both_ways(gate::xnor_gate, {});
  const log_lines expected = {
      "0:run dut.nand1.P0", "0:run dut.or1.P0",    "0:run dut.nand2.P0", "0:run dut.P0",
      "0:run P0",           "1:event nand1_out=1", "1:event or1_out=0",  "1:run dut.nand2.P0",
      "2:event result=1",   "2:run dut.P0",        "3:event s_y=1",
  };
  EXPECT_EQ(b->log().at(0), expected);
  EXPECT_EQ(b->log().entries().size(), expected.size());
}

// The first stage computes from the initial '0', '0' before it sees the first case, so a
// first case of 0 1 makes s_y pass through '1' before '0'.
TEST(XnorGateSettling, FirstCaseSettlesThroughTheInitialInputs) {
  struct first_case {
    const char* inputs;
    log_lines s_y_at_0;
    char at_10ns;
  };
  const first_case cases[] = {
      {"00", {"3:event=1"}, '1'},
      {"01", {"3:event=1", "4:event=0"}, '0'},
      {"10", {"3:event=1", "4:event=0"}, '0'},
      {"11", {"3:event=1"}, '1'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputs);
    const auto b = run_both_ways(gate::xnor_gate, {{from(c.inputs[0]), from(c.inputs[1])}});
    EXPECT_EQ(b->log().updates_of("s_y", 0), c.s_y_at_0);
    ASSERT_EQ(b->samples().size(), 1u);
    EXPECT_EQ(ieee::to_char(b->samples()[0]), c.at_10ns);
  }
}

} // namespace
} // namespace gate_test
