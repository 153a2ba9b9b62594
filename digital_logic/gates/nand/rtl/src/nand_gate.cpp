/*
 * Defines the type information nand_gate.h declares: the entity with its ports, and nand_gate_arch
 * owned by it.
 */
#include "nand_gate/nand_gate.h"

namespace riscv {

const kernel::type_info nand_gate_entity =
    gate::entity_info("nand_gate", nand_gate_arch::ports, __FILE__);
const kernel::type_info nand_gate_arch_info =
    gate::arch_info("nand_gate_arch", nand_gate_entity, nand_gate_arch::children, __FILE__);

} // namespace riscv
