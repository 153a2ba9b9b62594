// The elaboration unit of the program tavisk: it binds tavisk, or_gate,
// supplies the settings descriptor and holds the program's entry.
#include "kernel/unit.h"
#include "kernel/unit_entry.h"
#include "or_gate/or_gate.h"
#include "tavisk.h"

extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};

namespace work {
// The top entity's binding; the entry calls the top's steps directly and never uses it.
const kernel::binding tavisk_binding{sizeof(tavisk_record), &tavisk_declare, &tavisk_statements,
                                     &kernel::empty_configuration};
} // namespace work

namespace riscv {
const kernel::binding or_gate_binding{sizeof(or_gate_arch), &or_gate_arch::declare,
                                      &or_gate_arch::statements, &kernel::empty_configuration};
} // namespace riscv

extern "C" void kernel_unit_entry() {
  kernel::elaborate_top({&work::tavisk_info.arch(), sizeof(work::tavisk_record),
                         &work::tavisk_context, &work::tavisk_declare, &work::tavisk_statements,
                         &kernel::empty_configuration});
}
