// The gates' bindings, defined here as a program's elaboration unit defines them.
#include "kernel/elaboration.h"
#include "nand_gate/nand_gate.h"
#include "nor_gate/nor_gate.h"
#include "not_gate/not_gate.h"
#include "or_gate/or_gate.h"
#include "xnor_gate/xnor_gate.h"

namespace riscv {

const kernel::binding xnor_gate_binding = kernel::binding_of<xnor_gate_arch>();
const kernel::binding nand_gate_binding = kernel::binding_of<nand_gate_arch>();
const kernel::binding or_gate_binding = kernel::binding_of<or_gate_arch>();
const kernel::binding nor_gate_binding = kernel::binding_of<nor_gate_arch>();
const kernel::binding not_gate_binding = kernel::binding_of<not_gate_arch>();

} // namespace riscv
