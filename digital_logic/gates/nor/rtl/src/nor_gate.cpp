/*
 * Defines the type information nor_gate.h declares: the entity with its ports, and nor_gate_arch
 * owned by it.
 */
#include "nor_gate/nor_gate.h"

namespace riscv {

const kernel::type_info nor_gate_entity =
    gate::entity_info("nor_gate", nor_gate_arch::ports, __FILE__);
const kernel::type_info nor_gate_arch_info =
    gate::arch_info("nor_gate_arch", nor_gate_entity, nor_gate_arch::children, __FILE__);

} // namespace riscv
