// Entity xnor_gate of library riscv and its architecture xnor_gate_arch, built from two
// nand_gate instances and one or_gate instance: o_y = not ((not (i_a and i_b)) and (i_a or i_b)).
#pragma once

#include "gate_common/gate_common.h"
#include "ieee/logic_signal.h"
#include "kernel/instance.h"

namespace riscv {

// The instance record of xnor_gate_arch, in declaration order. Zero-filled storage is a valid
// record: the ports are bound by the parent, everything else reads 'U' or null until the
// architecture's steps write it.
struct xnor_gate_arch {
  kernel::instance head;
  ieee::logic_port i_a;         // in
  ieee::logic_port i_b;         // in
  ieee::logic_port o_y;         // out
  ieee::logic_signal nand1_out; // driven by nand1
  ieee::logic_signal or1_out;   // driven by or1
  ieee::logic_signal result;    // driven by nand2; P0 copies it to o_y
  kernel::instance_entry nand1; // nand_gate (i_a, i_b, nand1_out)
  kernel::instance_entry or1;   // or_gate (i_a, i_b, or1_out)
  kernel::instance_entry nand2; // nand_gate (nand1_out, or1_out, result)
  gate::p0_state p0_area;

  // The architecture's steps, as a binding names them.
  static void declare(kernel::instance& inst);
  static void statements(kernel::instance& inst);
};

extern const kernel::type_info xnor_gate_entity;
extern const kernel::type_info xnor_gate_arch_info;

// The entity's binding to xnor_gate_arch, defined as kernel::binding_of<xnor_gate_arch>() by
// each program's elaboration unit that binds xnor_gate; such a unit binds nand_gate and or_gate
// too.
extern const kernel::binding xnor_gate_binding;

// The context-package step, and the instance step a parent runs for an xnor_gate instance
// statement (ports in declaration order).
inline constexpr auto& xnor_gate_context = gate::context;
inline constexpr auto& xnor_gate_instance = gate::two_input_instance<xnor_gate_arch>;

} // namespace riscv
