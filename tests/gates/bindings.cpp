// The gates' bindings, defined here as a program's elaboration unit defines them.
#include "kernel/unit_entry.h"
#include "nand_gate/nand_gate.h"
#include "nor_gate/nor_gate.h"
#include "not_gate/not_gate.h"
#include "or_gate/or_gate.h"
#include "xnor_gate/xnor_gate.h"

namespace riscv {

const kernel::binding xnor_gate_binding{sizeof(xnor_gate_arch), &xnor_gate_arch::declare,
                                        &xnor_gate_arch::statements, &kernel::empty_configuration};
const kernel::binding nand_gate_binding{sizeof(nand_gate_arch), &nand_gate_arch::declare,
                                        &nand_gate_arch::statements, &kernel::empty_configuration};
const kernel::binding or_gate_binding{sizeof(or_gate_arch), &or_gate_arch::declare,
                                      &or_gate_arch::statements, &kernel::empty_configuration};
const kernel::binding nor_gate_binding{sizeof(nor_gate_arch), &nor_gate_arch::declare,
                                       &nor_gate_arch::statements, &kernel::empty_configuration};
const kernel::binding not_gate_binding{sizeof(not_gate_arch), &not_gate_arch::declare,
                                       &not_gate_arch::statements, &kernel::empty_configuration};

} // namespace riscv
