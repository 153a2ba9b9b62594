// Entity or_gate of library riscv and its architecture or_gate_arch: o_y = i_a or i_b.
#pragma once

#include "gate_common/basic_gate.h"

namespace riscv {

extern const kernel::type_info or_gate_entity;
extern const kernel::type_info or_gate_arch_info;

struct or_gate_arch : gate::basic_gate<or_gate_arch, gate::two_input_record, or_gate_arch_info> {
  // P0, on every event of i_a or i_b.
  static void p0(or_gate_arch& self) { gate::drive(self, self.i_a.value() | self.i_b.value()); }
};

// The entity's binding to or_gate_arch, defined as kernel::binding_of<or_gate_arch>() by
// each program's elaboration unit that binds or_gate.
extern const kernel::binding or_gate_binding;

// The context-package step, and the instance step a parent runs for a or_gate instance
// statement (ports in declaration order).
inline constexpr auto& or_gate_context = gate::context;
inline constexpr auto& or_gate_instance = gate::two_input_instance<or_gate_arch>;

} // namespace riscv
