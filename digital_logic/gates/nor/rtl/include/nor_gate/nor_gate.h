// Entity nor_gate of library riscv and its architecture nor_gate_arch: o_y = not (i_a or i_b).
#pragma once

#include "gate_common/basic_gate.h"

namespace riscv {

extern const kernel::type_info nor_gate_entity;
extern const kernel::type_info nor_gate_arch_info;

struct nor_gate_arch : gate::basic_gate<nor_gate_arch, gate::two_input_record, nor_gate_arch_info> {
  // P0, on every event of i_a or i_b.
  static void p0(nor_gate_arch& self) { gate::drive(self, ~(self.i_a.value() | self.i_b.value())); }
};

// The entity's binding to nor_gate_arch, defined as kernel::binding_of<nor_gate_arch>() by
// each program's elaboration unit that binds nor_gate.
extern const kernel::binding nor_gate_binding;

// The context-package step, and the instance step a parent runs for a nor_gate instance
// statement (ports in declaration order).
inline constexpr auto& nor_gate_context = gate::context;
inline constexpr auto& nor_gate_instance = gate::two_input_instance<nor_gate_arch>;

} // namespace riscv
