// A test-only top that elaborates one gate as dut, drives its inputs from a process of its own
// and records the kernel's work delta by delta.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ieee/logic_signal.h"
#include "kernel/elaboration.h"
#include "kernel/simulator.h"
#include "test_support.h"

namespace gate_test {

using ieee::std_ulogic;
using ieee::operator""_sl;

enum class gate { not_gate, or_gate, nor_gate, nand_gate, xnor_gate };
inline constexpr gate all_gates[] = {gate::not_gate, gate::or_gate, gate::nor_gate, gate::nand_gate,
                                     gate::xnor_gate};
std::string_view name_of(gate g);
bool has_two_inputs(gate g);

// The top's record, laid out as a test bench's: its signals, the dut entry, its process's
// driver slots.
struct bench_record {
  kernel::instance head;
  ieee::logic_signal s_a;
  ieee::logic_signal s_b; // not created for not_gate
  ieee::logic_signal s_y;
  kernel::instance_entry dut;
  std_ulogic a_driver;
  std_ulogic b_driver;
};

// One stimulus: the process assigns both inputs, waits 10 ns and samples s_y.
struct step {
  std_ulogic a;
  std_ulogic b;
};

// Logs process runs and signal updates as "delta:what" per time, and checks after every gate
// process run that its driver slot holds the value its inputs give by the expected tables.
class recorder : public kernel::observer {
public:
  struct entry {
    kernel::sim_time time;
    std::uint64_t delta;
    std::string what; // "run dut.nand1.P0", "event s_y=1", "update s_b=0"
  };
  void process_ran(const kernel::process& p) override;
  void signal_updated(const kernel::signal& s, bool event) override;
  // Checks the slot of the process that ran last; call after the run.
  void finish() { check_pending(); }

  // Every entry at time t, as "delta:what".
  std::vector<std::string> at(kernel::sim_time t) const;
  // The updates of one signal at time t, as "delta:event=v" or "delta:update=v".
  std::vector<std::string> updates_of(std::string_view signal, kernel::sim_time t) const;
  const std::vector<entry>& entries() const { return entries_; }
  std::size_t slot_checks() const { return slot_checks_; }

private:
  void check_pending();
  std::vector<entry> entries_;
  const kernel::process* pending_ = nullptr;
  std::size_t slot_checks_ = 0;
};

class gate_bench {
public:
  // Creates s_a = a0, s_b = b0 (two-input gates) and s_y = y0, elaborates the gate as dut,
  // then registers the stimulus process that drives s_a and s_b from the script, its first
  // step at time 0.
  // (Enumerators, not '0'_sl: clang 14 refuses a consteval call in a default argument.)
  gate_bench(gate g, std::vector<step> script, std_ulogic a0 = std_ulogic::zero,
             std_ulogic b0 = std_ulogic::zero, std_ulogic y0 = std_ulogic::U);
  gate_bench(const gate_bench&) = delete;
  gate_bench& operator=(const gate_bench&) = delete;

  // Runs the simulation to its end, recorded by the recorder unless observe is false.
  void run(bool observe = true);

  kernel::simulator& sim() { return kernel_.sim(); }
  bench_record& top() { return *top_; }
  kernel::instance& dut() { return *top_->dut.child; }
  template <typename Record> Record& dut_as() { return kernel::record_as<Record>(dut()); }
  const recorder& log() const { return recorder_; }
  // s_y at the end of each step.
  const std::vector<std_ulogic>& samples() const { return samples_; }
  // The effective, last and driving value of every signal, in creation order, at the end of
  // each step and of the run: what a run shows without an observer.
  const std::vector<std::uint8_t>& states() const { return states_; }
  // Called after each step's sample with the step's index.
  void on_step(std::function<void(std::size_t)> f) { on_step_ = std::move(f); }

private:
  static kernel::task stimulus(gate_bench& b);
  void record_state();

  test_support::fresh_kernel kernel_; // first: everything below is registered with it
  gate gate_;
  std::vector<step> script_;
  bench_record* top_;
  recorder recorder_;
  std::vector<std_ulogic> samples_;
  std::vector<std::uint8_t> states_; // reserved: recording allocates nothing
  std::function<void(std::size_t)> on_step_;
};

} // namespace gate_test
