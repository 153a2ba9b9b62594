// Every gate on every input combination of the nine values, against the IEEE 1164 tables.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "expected_tables.h"
#include "gate_bench.h"

namespace gate_test {
namespace {

std::string value_name(int code) {
  static constexpr const char* names[] = {"U", "X", "0", "1", "Z", "W", "L", "H", "dash"};
  return names[code];
}
std_ulogic value(int code) {
  return static_cast<std_ulogic>(code);
}
std_ulogic from(char c) {
  return *ieee::from_char(c);
}

const char_table& table_of(gate g) {
  switch (g) {
  case gate::or_gate:
    return or_expected;
  case gate::nor_gate:
    return nor_expected;
  case gate::nand_gate:
    return nand_expected;
  default:
    return xnor_expected;
  }
}

// Each input value applied at time 0 to inputs that start at '0': the output follows the
// event, and the driver slot is checked after every run.
class NotGateTruthTable : public testing::TestWithParam<int> {};

TEST_P(NotGateTruthTable, OutputFollowsInputEvent) {
  const std_ulogic a = value(GetParam());
  gate_bench b(gate::not_gate, {{a, a}});
  b.run();
  ASSERT_EQ(b.samples().size(), 1u);
  EXPECT_EQ(ieee::to_char(b.samples()[0]), expected_char(not_expected, a));
  EXPECT_GT(b.log().slot_checks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllValues, NotGateTruthTable, testing::Range(0, 9),
                         [](const auto& info) { return value_name(info.param); });

using pair_param = std::tuple<gate, int, int>;
class TwoInputTruthTable : public testing::TestWithParam<pair_param> {};

std::string pair_name(const testing::TestParamInfo<pair_param>& info) {
  return std::string(name_of(std::get<0>(info.param))) + "_" + value_name(std::get<1>(info.param)) +
         "_" + value_name(std::get<2>(info.param));
}

TEST_P(TwoInputTruthTable, OutputFollowsInputEvents) {
  const auto [g, a_code, b_code] = GetParam();
  const std_ulogic a = value(a_code), b = value(b_code);
  gate_bench bench(g, {{a, b}});
  bench.run();
  ASSERT_EQ(bench.samples().size(), 1u);
  EXPECT_EQ(ieee::to_char(bench.samples()[0]), expected_char(table_of(g), a, b));
  EXPECT_GT(bench.log().slot_checks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, TwoInputTruthTable,
                         testing::Combine(testing::Values(gate::or_gate, gate::nor_gate,
                                                          gate::nand_gate, gate::xnor_gate),
                                          testing::Range(0, 9), testing::Range(0, 9)),
                         pair_name);

// The weak values, the controlling values and the unknowns, here with the inputs as the
// signals' initial values: the gate sees them in its first run at time 0.
TEST(GateEdgeCases, InitialInputsDecideTheFirstOutput) {
  struct edge_case {
    gate g;
    char a, b, y;
  };
  const edge_case cases[] = {
      // 'L' and 'H' act as '0' and '1'.
      {gate::or_gate, 'L', 'H', '1'},
      {gate::nand_gate, 'H', 'H', '0'},
      {gate::nor_gate, 'L', 'L', '1'},
      {gate::xnor_gate, 'L', 'L', '1'},
      {gate::xnor_gate, 'H', 'H', '1'},
      {gate::xnor_gate, 'L', 'H', '0'},
      // A controlling value decides alone.
      {gate::or_gate, '1', 'Z', '1'},
      {gate::nand_gate, '0', 'Z', '1'},
      {gate::nor_gate, '1', '-', '0'},
      {gate::nand_gate, 'L', 'U', '1'},
      // Otherwise 'U' gives 'U'.
      {gate::nand_gate, '1', 'U', 'U'},
      {gate::nor_gate, 'U', '0', 'U'},
      {gate::not_gate, 'U', '0', 'U'},
      {gate::xnor_gate, 'U', '1', 'U'},
      // Otherwise 'X', 'Z', 'W' and '-' give 'X'.
      {gate::not_gate, 'Z', '0', 'X'},
      {gate::nor_gate, 'Z', 'Z', 'X'},
      {gate::nand_gate, '1', 'W', 'X'},
      {gate::xnor_gate, 'Z', '0', 'X'},
      {gate::xnor_gate, '-', '-', 'X'},
      // The all-'0' start of every test bench.
      {gate::not_gate, '0', '0', '1'},
      {gate::or_gate, '0', '0', '0'},
      {gate::nor_gate, '0', '0', '1'},
      {gate::nand_gate, '0', '0', '1'},
      {gate::xnor_gate, '0', '0', '1'},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.g)) + " " + c.a + c.b);
    gate_bench b(c.g, {}, from(c.a), from(c.b));
    b.run();
    EXPECT_EQ(ieee::to_char(b.top().s_y.value()), c.y);
  }
}

} // namespace
} // namespace gate_test
