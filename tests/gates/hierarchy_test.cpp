// What elaboration leaves behind: records, links, ports, signals, drivers, processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gate_bench.h"
#include "nand_gate/nand_gate.h"
#include "nor_gate/nor_gate.h"
#include "not_gate/not_gate.h"
#include "or_gate/or_gate.h"
#include "xnor_gate/xnor_gate.h"

namespace gate_test {
namespace {

using names = std::vector<std::string>;

// Collects the path of every registered process, index 0 up to process_count, so a test can
// compare the whole registration order in one assertion.
names process_paths(const kernel::simulator& k) {
  names out;
  for (std::size_t i = 0; i < k.process_count(); ++i) out.push_back(k.process_at(i).path());
  return out;
}

// Maps each driver of the signal to the index of the process that owns it, in the order the signal
// keeps its drivers; for the xnor bench, s_a gives {4}, the stimulus process.
std::vector<std::size_t> driver_processes(const kernel::signal& s) {
  std::vector<std::size_t> out;
  for (const auto& d : s.drivers()) out.push_back(d.proc->index());
  return out;
}

// Lists the indices of the processes that the signal wakes, in the signal's own order.
std::vector<std::size_t> sensitive_processes(const kernel::signal& s) {
  std::vector<std::size_t> out;
  for (const auto* p : s.sensitive()) out.push_back(p->index());
  return out;
}

// A port refers to a signal only when both its handle and its storage pointer are that signal's,
// so a port that mixes one signal's handle with another's storage fails.
bool refers_to(const ieee::logic_port& p, const ieee::logic_signal& s) {
  return p.sig == s.handle && p.storage == &s.storage;
}

// An empty script is enough here: the checks only read what the constructor's elaboration
// registered.
TEST(GateHierarchy, XnorGateRegistersItsChildrenFirstThenItsOwnProcess) {
  gate_bench b(gate::xnor_gate, {});
  const auto& k = b.sim();
  // Children register before their parent: nand1, or1 and nand2 take indices 0 to 2, xnor's own
  // process 3, and the top's stimulus process 4.
  EXPECT_EQ(process_paths(k), (names{".test_top(test).dut.nand1.P0", ".test_top(test).dut.or1.P0",
                                     ".test_top(test).dut.nand2.P0", ".test_top(test).dut.P0",
                                     ".test_top(test).P0"}));
  // Only the four gate processes are checked to be sensitized; index 4, the stimulus, is not.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(k.process_at(i).form(), kernel::process::kind::sensitized);
  }

  // Ports are no signals of their own: three internal signals join the top's three.
  names signals;
  // Signals are listed in creation order, so the top's three come before the dut's internal ones.
  for (std::size_t i = 0; i < k.signal_count(); ++i) {
    signals.emplace_back(k.signal_at(i).info().name);
  }
  EXPECT_EQ(signals, (names{"s_a", "s_b", "s_y", "nand1_out", "or1_out", "result"}));

  // record_as views the dut instance as the xnor record, which gives the test its internal
  // signals.
  auto& x = b.dut_as<riscv::xnor_gate_arch>();
  // Each row gives a signal, the process indices that drive it and those it wakes, in the
  // numbering above: s_a is driven by 4 and wakes 0 and 1, while s_y is driven by 3 and wakes
  // none.
  const struct {
    const ieee::logic_signal& sig;
    std::vector<std::size_t> drivers, sensitive;
  } wiring[] = {
      {b.top().s_a, {4}, {0, 1}}, {b.top().s_b, {4}, {0, 1}}, {b.top().s_y, {3}, {}},
      {x.nand1_out, {0}, {2}},    {x.or1_out, {1}, {2}},      {x.result, {2}, {3}},
  };
  for (const auto& w : wiring) {
    SCOPED_TRACE(w.sig.handle->info().name);
    EXPECT_EQ(driver_processes(*w.sig.handle), w.drivers);
    EXPECT_EQ(sensitive_processes(*w.sig.handle), w.sensitive);
  }
}

// Checks the links in both directions: child to its entry through parent, and entry to the record
// holding it through holder.
TEST(GateHierarchy, XnorGateChildrenAreLinkedAndBoundToTheActuals) {
  gate_bench b(gate::xnor_gate, {});
  bench_record& t = b.top();
  auto& x = b.dut_as<riscv::xnor_gate_arch>();
  EXPECT_EQ(x.head.info, &riscv::xnor_gate_arch_info);
  EXPECT_EQ(x.head.parent, &t.dut);
  EXPECT_EQ(t.dut.holder, &t.head);
  EXPECT_EQ(t.dut.info->name, "dut");
  EXPECT_TRUE(refers_to(x.i_a, t.s_a));
  EXPECT_TRUE(refers_to(x.i_b, t.s_b));
  EXPECT_TRUE(refers_to(x.o_y, t.s_y));

  // Each row names a child entry in the xnor record with its label, its expected architecture and
  // the actuals of its i_a, i_b and o_y; nand2 takes the first stage's outputs as inputs.
  const struct {
    kernel::instance_entry& entry;
    const char* label;
    const kernel::type_info* arch;
    const ieee::logic_signal &a, &b, &y;
  } children[] = {
      {x.nand1, "nand1", &riscv::nand_gate_arch_info, t.s_a, t.s_b, x.nand1_out},
      {x.or1, "or1", &riscv::or_gate_arch_info, t.s_a, t.s_b, x.or1_out},
      {x.nand2, "nand2", &riscv::nand_gate_arch_info, x.nand1_out, x.or1_out, x.result},
  };
  for (const auto& c : children) {
    SCOPED_TRACE(c.label);
    // ASSERT ends the test when the entry has no child, because the lines below dereference it.
    ASSERT_NE(c.entry.child, nullptr);
    EXPECT_EQ(c.entry.info->name, c.label);
    EXPECT_EQ(c.entry.holder, &x.head);
    EXPECT_EQ(c.entry.child->parent, &c.entry);
    EXPECT_EQ(c.entry.child->info, c.arch);
    // nand_gate and or_gate records share their port layout.
    const auto& r = kernel::record_as<riscv::nand_gate_arch>(*c.entry.child);
    EXPECT_TRUE(refers_to(r.i_a, c.a));
    EXPECT_TRUE(refers_to(r.i_b, c.b));
    EXPECT_TRUE(refers_to(r.o_y, c.y));
  }
}

// For the single-level gates, the dut's process is index 0 and the stimulus index 1.
TEST(GateHierarchy, BasicGateDrivesItsOutputAndWaitsOnItsInputs) {
  for (gate g : {gate::not_gate, gate::or_gate, gate::nor_gate, gate::nand_gate}) {
    SCOPED_TRACE(name_of(g));
    gate_bench b(g, {});
    const auto& k = b.sim();
    EXPECT_EQ(process_paths(k), (names{".test_top(test).dut.P0", ".test_top(test).P0"}));
    // not_gate creates no s_b, so it has two signals against three.
    EXPECT_EQ(k.signal_count(), has_two_inputs(g) ? 3u : 2u);
    EXPECT_EQ(driver_processes(*b.top().s_y.handle), std::vector<std::size_t>{0});
    EXPECT_EQ(sensitive_processes(*b.top().s_a.handle), std::vector<std::size_t>{0});
    if (has_two_inputs(g)) {
      EXPECT_EQ(sensitive_processes(*b.top().s_b.handle), std::vector<std::size_t>{0});
    }
    EXPECT_EQ(b.dut().parent, &b.top().dut);
    // The architecture's owner is the entity, whose name must equal the gate's name.
    EXPECT_EQ(std::string(b.dut().info->owner->name), name_of(g));
  }
}

// Binding gives o_y's actual the driving and last value 'U' and leaves its effective value
// and the inputs alone; every signal of the gate itself starts 'U'.
TEST(GateHierarchy, ElaborationLeavesSignalsAtTheirInitialValues) {
  for (gate g : all_gates) {
    SCOPED_TRACE(name_of(g));
    gate_bench b(g, {}, '0'_sl, '1'_sl, 'H'_sl);
    const auto& k = b.sim();
    for (std::size_t i = 0; i < k.signal_count(); ++i) {
      const kernel::signal& s = k.signal_at(i);
      SCOPED_TRACE(s.info().name);
      const std::string_view n = s.info().name;
      // With the initial values above, s_y has effective 'H' but driving and last 'U', while any
      // signal inside the gate, such as xnor's nand1_out, has 'U' for all three.
      const char effective = n == "s_a" ? '0' : n == "s_b" ? '1' : n == "s_y" ? 'H' : 'U';
      const char driving = n == "s_y" ? 'U' : effective;
      EXPECT_EQ(ieee::to_char(static_cast<std_ulogic>(s.effective())), effective);
      EXPECT_EQ(ieee::to_char(static_cast<std_ulogic>(s.driving())), driving);
      EXPECT_EQ(ieee::to_char(static_cast<std_ulogic>(s.last())), driving);
    }
  }
}

// Expects exactly these two names, so a repeated registration by any of the xnor's four gate
// elaborations would show as an extra entry.
TEST(GateHierarchy, EachGateElaboratesItsPackageOnce) {
  gate_bench b(gate::xnor_gate, {});
  names packages;
  for (const auto* p : b.sim().packages()) packages.emplace_back(p->name);
  EXPECT_EQ(packages, (names{"textio", "std_logic_1164"}));
}

TEST(GateTypeInfo, EntitiesAndArchitecturesListTheirDeclarationsInOrder) {
  struct expected_info {
    const kernel::type_info& arch;
    const char* entity;
    names ports;    // name:mode
    names children; // kind name
  };
  const expected_info cases[] = {
      {riscv::not_gate_arch_info, "not_gate", {"i_a:0", "o_y:1"}, {"process P0"}},
      {riscv::or_gate_arch_info, "or_gate", {"i_a:0", "i_b:0", "o_y:1"}, {"process P0"}},
      {riscv::nor_gate_arch_info, "nor_gate", {"i_a:0", "i_b:0", "o_y:1"}, {"process P0"}},
      {riscv::nand_gate_arch_info, "nand_gate", {"i_a:0", "i_b:0", "o_y:1"}, {"process P0"}},
      {riscv::xnor_gate_arch_info,
       "xnor_gate",
       {"i_a:0", "i_b:0", "o_y:1"},
       {"signal nand1_out", "signal or1_out", "signal result", "instance nand1 of nand_gate",
        "instance or1 of or_gate", "instance nand2 of nand_gate", "process P0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entity);
    EXPECT_EQ(c.arch.kind, kernel::info_kind::architecture);
    EXPECT_EQ(c.arch.name, std::string(c.entity) + "_arch");
    const kernel::type_info& entity = *c.arch.owner;
    EXPECT_EQ(entity.name, c.entity);
    EXPECT_EQ(entity.owner, &kernel::library_riscv);
    // Both name the gate's own source file, not a header that the gates share.
    EXPECT_TRUE(entity.source_file.ends_with(std::string("/") + c.entity + ".cpp"))
        << entity.source_file;
    EXPECT_EQ(c.arch.source_file, entity.source_file);
    names ports, children;
    // Entity children are the ports; each is printed with its mode as an integer, giving "i_a:0"
    // for an input and "o_y:1" for the output.
    for (const auto* p : entity.children) {
      EXPECT_EQ(p->type_name, "std_logic");
      ports.push_back(std::string(p->name) + ":" + std::to_string(p->mode));
    }
    for (const auto* d : c.arch.children) {
      // An architecture's declarations print as kind and name, with the entity name added for
      // instances, e.g. "instance nand1 of nand_gate".
      std::string line = std::string(kernel::kind_name(d->kind)) + " " + std::string(d->name);
      if (d->kind == kernel::info_kind::instance) line += " of " + std::string(d->type_name);
      children.push_back(line);
    }
    EXPECT_EQ(ports, c.ports);
    EXPECT_EQ(children, c.children);
  }
}

} // namespace
} // namespace gate_test
