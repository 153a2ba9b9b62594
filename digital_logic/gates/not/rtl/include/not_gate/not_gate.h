// Entity not_gate of library riscv and its architecture not_gate_arch: o_y = not i_a.
#pragma once

#include "gate_common/basic_gate.h"

namespace riscv {

extern const kernel::type_info not_gate_entity;
extern const kernel::type_info not_gate_arch_info;

struct not_gate_arch : gate::basic_gate<not_gate_arch, gate::one_input_record, not_gate_arch_info> {
  // P0, on every event of i_a.
  static void p0(not_gate_arch& self) { gate::drive(self, ~self.i_a.value()); }
};

// The entity's binding to not_gate_arch, defined as kernel::binding_of<not_gate_arch>() by
// each program's elaboration unit that binds not_gate.
extern const kernel::binding not_gate_binding;

// The context-package step, and the instance step a parent runs for a not_gate instance
// statement (ports in declaration order).
inline constexpr auto& not_gate_context = gate::context;
inline constexpr auto& not_gate_instance = gate::one_input_instance<not_gate_arch>;

} // namespace riscv
