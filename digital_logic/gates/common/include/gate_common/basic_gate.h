// The basic gates of library riscv, each one process P0 that computes o_y from the inputs:
// their instance records, the type information of their ports and P0, and their steps.
#pragma once

#include <array>
#include <cstddef>

#include "gate_common/gate_common.h"
#include "ieee/logic_signal.h"
#include "kernel/instance.h"

namespace riscv::gate {

// The instance records of the basic gates, in declaration order: the ports, then P0's area.
// Zero-filled storage is a valid record: the ports are bound by the parent, the driver slot
// reads 'U'.
struct one_input_record {
  kernel::instance head;
  ieee::logic_port i_a; // in
  ieee::logic_port o_y; // out
  p0_state p0_area;

  // P0's sensitivity, in order.
  std::array<kernel::signal*, 1> inputs() const { return {i_a.sig}; }
};

struct two_input_record {
  kernel::instance head;
  ieee::logic_port i_a; // in
  ieee::logic_port i_b; // in
  ieee::logic_port o_y; // out
  p0_state p0_area;

  std::array<kernel::signal*, 2> inputs() const { return {i_a.sig, i_b.sig}; }
};

// The type information of a record's ports and of its architecture's children (P0 alone):
// the same for every gate with that record.
template <typename Record> struct record_info;

template <> struct record_info<one_input_record> {
  static constexpr kernel::type_info i_a =
      port_info("i_a", offsetof(one_input_record, i_a), mode_in);
  static constexpr kernel::type_info o_y =
      port_info("o_y", offsetof(one_input_record, o_y), mode_out);
  static constexpr const kernel::type_info* ports[] = {&i_a, &o_y};
  static constexpr kernel::type_info p0 = process_info(offsetof(one_input_record, p0_area));
  static constexpr const kernel::type_info* children[] = {&p0};
};

template <> struct record_info<two_input_record> {
  static constexpr kernel::type_info i_a =
      port_info("i_a", offsetof(two_input_record, i_a), mode_in);
  static constexpr kernel::type_info i_b =
      port_info("i_b", offsetof(two_input_record, i_b), mode_in);
  static constexpr kernel::type_info o_y =
      port_info("o_y", offsetof(two_input_record, o_y), mode_out);
  static constexpr const kernel::type_info* ports[] = {&i_a, &i_b, &o_y};
  static constexpr kernel::type_info p0 = process_info(offsetof(two_input_record, p0_area));
  static constexpr const kernel::type_info* children[] = {&p0};
};

// A basic gate's architecture Arch: its record and the steps its binding names. Arch derives
// from basic_gate<Arch, Record, Info> and adds only its process, a static p0(Arch&) that the
// kernel runs on every event of an input; Info is the architecture's type information.
template <typename Arch, typename Record, const kernel::type_info& Info>
struct basic_gate : Record {
  // The entity's ports and the architecture's children, for the gate's type information.
  static constexpr auto& ports = record_info<Record>::ports;
  static constexpr auto& children = record_info<Record>::children;

  static void declare(kernel::instance& inst) { inst.info = &Info; }
  static void statements(kernel::instance& inst) {
    Arch& self = kernel::record_as<Arch>(inst);
    register_output_process(self, record_info<Record>::p0, &run_p0, self.inputs());
  }

private:
  static void run_p0(void* context) { Arch::p0(*static_cast<Arch*>(context)); }
};

} // namespace riscv::gate
