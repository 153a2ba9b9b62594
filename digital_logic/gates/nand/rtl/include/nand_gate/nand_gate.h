// Entity nand_gate of library riscv and its architecture nand_gate_arch: o_y = not (i_a and i_b).
#pragma once

#include "ieee/logic_signal.h"
#include "kernel/instance.h"

namespace riscv {

// The instance record of nand_gate_arch. Zero-filled storage is a valid record: the ports
// are bound by the parent, the driver slot reads 'U'.
struct nand_gate_arch {
  kernel::instance head;
  ieee::logic_port i_a; // in
  ieee::logic_port i_b; // in
  ieee::logic_port o_y; // out
  struct {
    ieee::std_ulogic o_y_driver; // the value P0 drives on o_y's actual
  } p0_area;

  void bind_ports(const ieee::logic_port& a, const ieee::logic_port& b, const ieee::logic_port& y) {
    i_a.bind(a);
    i_b.bind(b);
    o_y.bind(y);
  }

  // The architecture's steps, as a binding names them.
  static void declare(kernel::instance& inst);
  static void statements(kernel::instance& inst);
};

extern const kernel::type_info nand_gate_entity;
extern const kernel::type_info nand_gate_arch_info;

// The entity's binding to nand_gate_arch: defined by each program's elaboration unit as
// {sizeof(nand_gate_arch), &nand_gate_arch::declare, &nand_gate_arch::statements,
//  &kernel::empty_configuration}.
extern const kernel::binding nand_gate_binding;

// The context-package step: IEEE 1164 logic.
void nand_gate_context();

// The instance step a parent runs for a nand_gate instance statement: allocates and links
// the record through b, runs the context step, binds the ports to the actuals in order, gives
// o_y's actual the driving and last value 'U', then elaborates the child through b.
nand_gate_arch& nand_gate_instance(kernel::instance& parent, kernel::instance_entry& entry,
                                   const kernel::type_info& statement, const kernel::binding& b,
                                   const ieee::logic_port& i_a, const ieee::logic_port& i_b,
                                   const ieee::logic_port& o_y);

} // namespace riscv
