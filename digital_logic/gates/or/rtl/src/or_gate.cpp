/*
 * Defines the type information or_gate.h declares: the entity with its ports, and or_gate_arch
 * owned by it.
 */
#include "or_gate/or_gate.h"

namespace riscv {

const kernel::type_info or_gate_entity =
    gate::entity_info("or_gate", or_gate_arch::ports, __FILE__);
const kernel::type_info or_gate_arch_info =
    gate::arch_info("or_gate_arch", or_gate_entity, or_gate_arch::children, __FILE__);

} // namespace riscv
