// The elaboration unit of the program pelmora: it binds pelmora, not_gate,
// supplies the settings descriptor and holds the program's entry.
#include "kernel/unit.h"
#include "kernel/unit_entry.h"
#include "not_gate/not_gate.h"
#include "pelmora.h"

extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};

namespace work {
// The top entity's binding; the entry calls the top's steps directly and never uses it.
const kernel::binding pelmora_binding{sizeof(pelmora_record), &pelmora_declare, &pelmora_statements,
                                      &kernel::empty_configuration};
} // namespace work

namespace riscv {
const kernel::binding not_gate_binding{sizeof(not_gate_arch), &not_gate_arch::declare,
                                       &not_gate_arch::statements, &kernel::empty_configuration};
} // namespace riscv

extern "C" void kernel_unit_entry() {
  kernel::elaborate_top({&work::pelmora_info.arch(), sizeof(work::pelmora_record),
                         &work::pelmora_context, &work::pelmora_declare, &work::pelmora_statements,
                         &kernel::empty_configuration});
}
