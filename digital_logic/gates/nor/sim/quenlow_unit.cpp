// The elaboration unit of the program quenlow: it binds quenlow, nor_gate,
// supplies the settings descriptor and holds the program's entry.
#include "kernel/unit.h"
#include "kernel/unit_entry.h"
#include "nor_gate/nor_gate.h"
#include "quenlow.h"

extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};

namespace work {
// The top entity's binding; the entry calls the top's steps directly and never uses it.
const kernel::binding quenlow_binding{sizeof(quenlow_record), &quenlow_declare, &quenlow_statements,
                                      &kernel::empty_configuration};
} // namespace work

namespace riscv {
const kernel::binding nor_gate_binding{sizeof(nor_gate_arch), &nor_gate_arch::declare,
                                       &nor_gate_arch::statements, &kernel::empty_configuration};
} // namespace riscv

extern "C" void kernel_unit_entry() {
  kernel::elaborate_top({&work::quenlow_info.arch(), sizeof(work::quenlow_record),
                         &work::quenlow_context, &work::quenlow_declare, &work::quenlow_statements,
                         &kernel::empty_configuration});
}
