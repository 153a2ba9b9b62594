/*
 * Defines the type information not_gate.h declares: the entity with its ports, and not_gate_arch
 * owned by it.
 */
#include "not_gate/not_gate.h"

namespace riscv {

const kernel::type_info not_gate_entity =
    gate::entity_info("not_gate", not_gate_arch::ports, __FILE__);
const kernel::type_info not_gate_arch_info =
    gate::arch_info("not_gate_arch", not_gate_entity, not_gate_arch::children, __FILE__);

} // namespace riscv
