// The elaboration unit of the program kestrow: it binds kestrow, xor_gate, and_gate and
// nor_gate, supplies the settings descriptor and holds the program's entry.
#include "kernel/elaboration.h"
#include "kernel/unit.h"
#include "kestrow.h"
#include "nor_gate/nor_gate.h"
#include "testbench/program.h"
#include "xnor_gate/xnor_gate.h"

extern "C" const kernel::settings_descriptor kernel_unit_settings = work::unit_settings;

namespace work {
const kernel::binding kestrow_binding{sizeof(kestrow_record), &kestrow_declare, &kestrow_statements,
                                      &kernel::empty_configuration};
} // namespace work

namespace riscv {
const kernel::binding xor_gate_binding{sizeof(xnor_gate_arch), &xor_gate_arch_declare,
                                       &xor_gate_arch_statements, &kernel::empty_configuration};
const kernel::binding and_gate_binding{sizeof(nor_gate_arch), &and_gate_arch_declare,
                                       &and_gate_arch_statements, &kernel::empty_configuration};
const kernel::binding nor_gate_binding = kernel::binding_of<nor_gate_arch>();
} // namespace riscv

extern "C" void kernel_unit_entry() {
  kernel::elaborate_top({&work::kestrow_sim_info(), sizeof(work::kestrow_record),
                         &work::kestrow_context, &work::kestrow_declare, &work::kestrow_statements,
                         &kernel::empty_configuration});
}
