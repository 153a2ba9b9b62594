/*
 * Builds and runs a small bench around one gate: a zeroed top record holds the signals s_a, s_b
 * (two-input gates only) and s_y, the gate instance dut, and the stimulus process P0. For each
 * script step, P0 drives the inputs, waits 10 ns, samples s_y and appends every signal's state.
 * When run is asked to observe, the recorder becomes the kernel observer and logs each process run
 * and signal update with its time and delta. After a gate process runs, the recorder checks that
 * the process's driver slot matches the hand-written table for the inputs it saw. run adds a final
 * state, removes the observer and calls finish.
 */
#include "gate_bench.h"

#include <gtest/gtest.h>

#include "expected_tables.h"
#include "nand_gate/nand_gate.h"
#include "nor_gate/nor_gate.h"
#include "not_gate/not_gate.h"
#include "or_gate/or_gate.h"
#include "xnor_gate/xnor_gate.h"

namespace gate_test {

using namespace kernel::literals;

namespace {

const kernel::type_info s_a_info{.kind = kernel::info_kind::signal, .name = "s_a"};
const kernel::type_info s_b_info{.kind = kernel::info_kind::signal, .name = "s_b"};
const kernel::type_info s_y_info{.kind = kernel::info_kind::signal, .name = "s_y"};
const kernel::type_info dut_info{.kind = kernel::info_kind::instance, .name = "dut"};
const kernel::type_info stimulus_info{.kind = kernel::info_kind::process, .name = "P0"};

// The path below the top: "dut.nand1.P0" for ".test_top(test).dut.nand1.P0".
std::string short_path(const kernel::process& p) {
  const std::string path = p.path();
  const auto second = path.find('.', 1);
  return second == std::string::npos ? path : path.substr(second + 1);
}

template <typename Record>
char two_input_expected(const kernel::instance& owner, const char_table& table) {
  const auto& r = kernel::record_as<Record>(owner);
  // Indexes the table with the gate record's current input values, row i_a and column i_b.
  return expected_char(table, r.i_a.value(), r.i_b.value());
}

// The value the process's gate must hold in its slot after a run, and the slot itself; null
// for a process that is not a gate's.
const std_ulogic* slot_and_expected(const kernel::process& p, char& expected) {
  const kernel::instance& owner = p.record();
  if (owner.info == &riscv::not_gate_arch_info) {
    const auto& r = kernel::record_as<riscv::not_gate_arch>(owner);
    expected = expected_char(not_expected, r.i_a.value());
    return &r.p0_area.o_y_driver;
  }
  if (owner.info == &riscv::or_gate_arch_info) {
    expected = two_input_expected<riscv::or_gate_arch>(owner, or_expected);
    return &kernel::record_as<riscv::or_gate_arch>(owner).p0_area.o_y_driver;
  }
  if (owner.info == &riscv::nor_gate_arch_info) {
    expected = two_input_expected<riscv::nor_gate_arch>(owner, nor_expected);
    return &kernel::record_as<riscv::nor_gate_arch>(owner).p0_area.o_y_driver;
  }
  if (owner.info == &riscv::nand_gate_arch_info) {
    expected = two_input_expected<riscv::nand_gate_arch>(owner, nand_expected);
    return &kernel::record_as<riscv::nand_gate_arch>(owner).p0_area.o_y_driver;
  }
  if (owner.info == &riscv::xnor_gate_arch_info) {
    const auto& r = kernel::record_as<riscv::xnor_gate_arch>(owner);
    expected = ieee::to_char(r.result.value());
    return &r.p0_area.o_y_driver;
  }
  return nullptr;
}

} // namespace

std::string_view name_of(gate g) {
  switch (g) {
  case gate::not_gate:
    return "not_gate";
  case gate::or_gate:
    return "or_gate";
  case gate::nor_gate:
    return "nor_gate";
  case gate::nand_gate:
    return "nand_gate";
  case gate::xnor_gate:
    return "xnor_gate";
  }
  return "?";
}

bool has_two_inputs(gate g) {
  return g != gate::not_gate;
}

// --- recorder ----------------------------------------------------------------------------------

void recorder::check_pending() {
  // Every observer callback runs this before it appends anything. That keeps entries_.back() the
  // run entry pushed with pending_, and guarantees no signal update has changed the inputs since
  // that run.
  if (pending_ == nullptr) return;
  char expected = '?';
  if (const std_ulogic* slot = slot_and_expected(*pending_, expected)) {
    // Only gate processes produce a slot; the stimulus process gives null and is not counted.
    ++slot_checks_;
    EXPECT_EQ(ieee::to_char(*slot), expected)
        << "driver slot of " << pending_->path() << " after its run at " << entries_.back().time
        << "/" << entries_.back().delta;
  }
  pending_ = nullptr;
}

void recorder::process_ran(const kernel::process& p) {
  check_pending(); // nothing changed the inputs of the previous process since its run
  const auto& k = kernel::sim();
  entries_.push_back({k.now(), k.delta(), "run " + short_path(p)});
  pending_ = &p;
}

void recorder::signal_updated(const kernel::signal& s, bool event) {
  check_pending();
  const auto& k = kernel::sim();
  // The effective value is printed as one character; the event flag separates "event" entries from
  // "update" entries.
  const char value = ieee::to_char(static_cast<std_ulogic>(s.effective()));
  entries_.push_back({k.now(), k.delta(),
                      (event ? "event " : "update ") + std::string(s.info().name) + "=" + value});
}

// Returns every entry at time t as "delta:what", in recording order.
std::vector<std::string> recorder::at(kernel::sim_time t) const {
  std::vector<std::string> out;
  for (const entry& e : entries_) {
    if (e.time == t) out.push_back(std::to_string(e.delta) + ":" + e.what);
  }
  return out;
}

// An entry such as "event s_y=1" at delta 2 becomes "2:event=1": the signal name lies between the
// first blank and '='. Run entries are skipped before that split.
std::vector<std::string> recorder::updates_of(std::string_view signal, kernel::sim_time t) const {
  std::vector<std::string> out;
  for (const entry& e : entries_) {
    const auto blank = e.what.find(' ');
    const auto equals = e.what.find('=');
    if (e.time != t || e.what.starts_with("run ")) continue;
    if (e.what.substr(blank + 1, equals - blank - 1) != signal) continue;
    out.push_back(std::to_string(e.delta) + ":" + e.what.substr(0, blank) + e.what.substr(equals));
  }
  return out;
}

// --- bench -------------------------------------------------------------------------------------

gate_bench::gate_bench(gate g, std::vector<step> script, std_ulogic a0, std_ulogic b0,
                       std_ulogic y0)
    : gate_(g), script_(std::move(script)) {
  kernel::simulator& k = sim();
  // Allocated from the simulator, zeroed, and given the kernel fixture's top info as its head.
  top_ = static_cast<bench_record*>(k.allocate_zeroed(sizeof(bench_record)));
  top_->head.info = kernel_.top().info;
  bench_record& t = *top_;
  t.s_a.create(s_a_info, t.head, a0);
  if (has_two_inputs(g)) t.s_b.create(s_b_info, t.head, b0);
  t.s_y.create(s_y_info, t.head, y0);
  const auto a = ieee::port_of(t.s_a);
  const auto b = ieee::port_of(t.s_b);
  const auto y = ieee::port_of(t.s_y);
  switch (g) {
  case gate::not_gate:
    riscv::not_gate_instance(t.head, t.dut, dut_info, riscv::not_gate_binding, a, y);
    break;
  case gate::or_gate:
    riscv::or_gate_instance(t.head, t.dut, dut_info, riscv::or_gate_binding, a, b, y);
    break;
  case gate::nor_gate:
    riscv::nor_gate_instance(t.head, t.dut, dut_info, riscv::nor_gate_binding, a, b, y);
    break;
  case gate::nand_gate:
    riscv::nand_gate_instance(t.head, t.dut, dut_info, riscv::nand_gate_binding, a, b, y);
    break;
  case gate::xnor_gate:
    riscv::xnor_gate_instance(t.head, t.dut, dut_info, riscv::xnor_gate_binding, a, b, y);
    break;
  }
  // The top's process comes last and drives the inputs, as a test bench's does.
  k.register_process(stimulus_info, t.head, stimulus(*this));
  // The driver fields start at the initial values. They are registered by address, so the
  // stimulus's ieee::assign calls write through t.a_driver and t.b_driver.
  t.a_driver = a0;
  k.register_driver(*t.s_a.handle, ieee::bytes(&t.a_driver));
  if (has_two_inputs(g)) {
    t.b_driver = b0;
    k.register_driver(*t.s_b.handle, ieee::bytes(&t.b_driver));
  }
  samples_.reserve(script_.size());
  // record_state runs once per step and once more at the end of run, adding three values per
  // signal each time.
  states_.reserve((script_.size() + 1) * k.signal_count() * 3);
}

// Each step's output is sampled 10 ns after its inputs were assigned. on_step_, if set, receives
// the step index; the final wait keeps the process alive after the script ends.
kernel::task gate_bench::stimulus(gate_bench& b) {
  bench_record& t = b.top();
  for (std::size_t i = 0; i < b.script_.size(); ++i) {
    ieee::assign(*t.s_a.handle, t.a_driver, b.script_[i].a);
    if (has_two_inputs(b.gate_)) ieee::assign(*t.s_b.handle, t.b_driver, b.script_[i].b);
    co_await kernel::wait_for{10_ns};
    b.samples_.push_back(t.s_y.value());
    b.record_state();
    if (b.on_step_) b.on_step_(i);
  }
  co_await kernel::wait_forever();
}

void gate_bench::record_state() {
  // states_ is flat: for each signal, in signal_at order, it holds the effective value, the last
  // value and the driving value.
  for (std::size_t i = 0; i < sim().signal_count(); ++i) {
    const kernel::signal& s = sim().signal_at(i);
    states_.insert(states_.end(), {s.effective(), s.last(), s.driving()});
  }
}

void gate_bench::run(bool observe) {
  // Events are recorded only when observe is true. The observer is cleared after the final state,
  // so later kernel activity never reaches the recorder.
  sim().set_observer(observe ? &recorder_ : nullptr);
  sim().run();
  record_state();
  sim().set_observer(nullptr);
  recorder_.finish();
}

} // namespace gate_test
