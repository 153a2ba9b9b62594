// The elaboration entry, with a test-only top that instantiates a not_gate as dut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "elaboration_flags.h"
#include "ieee/logic_signal.h"
#include "kernel/elaboration.h"
#include "kernel/messages.h"
#include "not_gate/not_gate.h"

namespace {

using ieee::operator""_sl;
using names = std::vector<std::string>;

// The head comes first so that record_as can view the top instance as this struct; dut holds the
// not_gate child, and a_driver is the slot of the top process's driver on s_a.
struct entry_top {
  kernel::instance head;
  ieee::logic_signal s_a;
  ieee::logic_signal s_y;
  kernel::instance_entry dut;
  ieee::std_ulogic a_driver;
};

// Process paths are built from these names, as ".entry_top(sim)" followed by the instance path.
const kernel::type_info top_entity{
    .kind = kernel::info_kind::entity, .name = "entry_top", .owner = &kernel::library_work};
const kernel::type_info top_arch{
    .kind = kernel::info_kind::architecture, .name = "sim", .owner = &top_entity};
const kernel::type_info s_a_info{.kind = kernel::info_kind::signal, .name = "s_a"};
const kernel::type_info s_y_info{.kind = kernel::info_kind::signal, .name = "s_y"};
const kernel::type_info dut_info{.kind = kernel::info_kind::instance, .name = "dut"};
const kernel::type_info p0_info{.kind = kernel::info_kind::process, .name = "P0"};

// What the steps saw, and stand-in packages the context step registers after IEEE 1164.
names steps;
// The number of stand_in registrations the context step adds; SetUp resets it, and the table test
// raises it.
std::size_t extra_packages = 0;
const kernel::type_info stand_in{.kind = kernel::info_kind::package, .name = "stand_in"};

names package_names() {
  names out;
  for (const auto* p : kernel::sim().packages()) out.emplace_back(p->name);
  return out;
}

void context() {
  std::string seen = "context after";
  for (const auto& n : package_names()) seen += " " + n;
  steps.push_back(seen);
  ieee::std_logic_1164_elaborate();
  for (std::size_t i = 0; i < extra_packages; ++i) kernel::sim().register_package(stand_in);
}

// Checks the record is still all zero bytes when declare runs, then creates s_a at '0' and s_y at
// 'U' and instantiates the not_gate with s_a as input and s_y as output.
void declare(kernel::instance& inst) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&inst);
  const bool zero = std::all_of(bytes, bytes + sizeof(entry_top), [](auto c) { return c == 0; });
  steps.push_back(zero ? "declare on zeros" : "declare on a written record");
  auto& t = kernel::record_as<entry_top>(inst);
  inst.info = &top_arch;
  t.s_a.create(s_a_info, t.head, '0'_sl);
  t.s_y.create(s_y_info, t.head, 'U'_sl);
  riscv::not_gate_instance(t.head, t.dut, dut_info, riscv::not_gate_binding, ieee::port_of(t.s_a),
                           ieee::port_of(t.s_y));
}

// Waits forever, so the top's process never writes a_driver after statements sets it to '0'.
kernel::task body() {
  co_await kernel::wait_forever();
}

// Runs after declare, so the dut's process gets index 0 and this one index 1.
void statements(kernel::instance& inst) {
  steps.push_back("statements");
  auto& t = kernel::record_as<entry_top>(inst);
  kernel::sim().register_process(p0_info, t.head, body());
  t.a_driver = '0'_sl;
  kernel::sim().register_driver(*t.s_a.handle, ieee::bytes(&t.a_driver));
}

void configure(kernel::instance& inst) {
  steps.push_back("configure");
  kernel::empty_configuration(inst);
}

// The record size tells elaboration how large a zero-filled record to give the steps.
const kernel::top_unit unit{&top_arch, sizeof(entry_top), &context,
                            &declare,  &statements,       &configure};

class UnitEntry : public testing::Test {
protected:
  // steps and extra_packages are namespace-level and outlive a test, so each test resets them
  // along with the elaboration flags; sim_ is new for each test, and elaborate_top registers into
  // it, as the first test checks.
  void SetUp() override {
    test_support::clear_elaboration_flags();
    steps.clear();
    extra_packages = 0;
  }
  kernel::simulator sim_;
};

// After the run, not_gate on s_a = '0' leaves s_y at '1'.
TEST_F(UnitEntry, RunsTheStepsInOrderOnAZeroFilledTop) {
  kernel::instance& top = kernel::elaborate_top(unit);
  EXPECT_EQ(steps,
            (names{"context after standard", "declare on zeros", "statements", "configure"}));
  EXPECT_EQ(sim_.top(), &top);
  EXPECT_EQ(sim_.top_info(), &top_arch);
  EXPECT_EQ(top.parent, nullptr);
  // The gate's context step finds IEEE 1164 elaborated already.
  EXPECT_EQ(package_names(), (names{"standard", "textio", "std_logic_1164"}));
  ASSERT_EQ(sim_.process_count(), 2u);
  EXPECT_EQ(sim_.process_at(0).path(), ".entry_top(sim).dut.P0");
  EXPECT_EQ(sim_.process_at(1).path(), ".entry_top(sim).P0");

  sim_.run();
  EXPECT_EQ(kernel::record_as<entry_top>(top).s_y.value(), '1'_sl);
}

// The override fails after the context step but before declare, leaving the packages registered
// and no process.
TEST_F(UnitEntry, TopGenericOverrideStopsBeforeTheDeclarations) {
  sim_.set_generic_overrides({"width=8"});
  try {
    kernel::elaborate_top(unit);
    FAIL() << "the override was accepted";
  } catch (const kernel::fatal_error& e) {
    EXPECT_STREQ(e.what(), "cannot find in top entity generic 'width'");
  }
  EXPECT_EQ(steps, (names{"context after standard"}));
  EXPECT_EQ(package_names(), (names{"standard", "textio", "std_logic_1164"}));
  EXPECT_EQ(sim_.process_count(), 0u);
}

TEST_F(UnitEntry, PackageTableHoldsSevenEntries) {
  extra_packages = 4; // standard, textio and std_logic_1164 take three
  kernel::elaborate_top(unit);
  EXPECT_EQ(sim_.packages().size(), kernel::package_table_slots);

  // A second elaboration needs the flags cleared and a new simulator.
  test_support::clear_elaboration_flags();
  kernel::simulator again;
  extra_packages = 5;
  EXPECT_THROW(kernel::elaborate_top(unit), kernel::fatal_error);
}

} // namespace
