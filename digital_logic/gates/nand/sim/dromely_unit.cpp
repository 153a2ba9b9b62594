// The elaboration unit of the program dromely: it binds dromely, nand_gate,
// supplies the settings descriptor and holds the program's entry.
#include "dromely.h"
#include "kernel/unit.h"
#include "kernel/unit_entry.h"
#include "nand_gate/nand_gate.h"

extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};

namespace work {
// The top entity's binding; the entry calls the top's steps directly and never uses it.
const kernel::binding dromely_binding{sizeof(dromely_record), &dromely_declare, &dromely_statements,
                                      &kernel::empty_configuration};
} // namespace work

namespace riscv {
const kernel::binding nand_gate_binding{sizeof(nand_gate_arch), &nand_gate_arch::declare,
                                        &nand_gate_arch::statements, &kernel::empty_configuration};
} // namespace riscv

extern "C" void kernel_unit_entry() {
  kernel::elaborate_top({&work::dromely_info.arch(), sizeof(work::dromely_record),
                         &work::dromely_context, &work::dromely_declare, &work::dromely_statements,
                         &kernel::empty_configuration});
}
