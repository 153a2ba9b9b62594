// Entity nand_gate of library riscv and its architecture nand_gate_arch: o_y = not (i_a and i_b).
#pragma once

#include "gate_common/basic_gate.h"

namespace riscv {

extern const kernel::type_info nand_gate_entity;
extern const kernel::type_info nand_gate_arch_info;

struct nand_gate_arch
    : gate::basic_gate<nand_gate_arch, gate::two_input_record, nand_gate_arch_info> {
  // P0, on every event of i_a or i_b.
  static void p0(nand_gate_arch& self) {
    gate::drive(self, ~(self.i_a.value() & self.i_b.value()));
  }
};

// The entity's binding to nand_gate_arch, defined as kernel::binding_of<nand_gate_arch>() by
// each program's elaboration unit that binds nand_gate.
extern const kernel::binding nand_gate_binding;

// The context-package step, and the instance step a parent runs for a nand_gate instance
// statement (ports in declaration order).
inline constexpr auto& nand_gate_context = gate::context;
inline constexpr auto& nand_gate_instance = gate::two_input_instance<nand_gate_arch>;

} // namespace riscv
