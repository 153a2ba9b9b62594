// The elaboration unit of the program sulvane: it binds sulvane, xnor_gate, nand_gate, or_gate,
// supplies the settings descriptor and holds the program's entry.
#include "kernel/unit.h"
#include "kernel/unit_entry.h"
#include "nand_gate/nand_gate.h"
#include "or_gate/or_gate.h"
#include "sulvane.h"
#include "xnor_gate/xnor_gate.h"

extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};

namespace work {
// The top entity's binding; the entry calls the top's steps directly and never uses it.
const kernel::binding sulvane_binding{sizeof(sulvane_record), &sulvane_declare, &sulvane_statements,
                                      &kernel::empty_configuration};
} // namespace work

namespace riscv {
const kernel::binding xnor_gate_binding{sizeof(xnor_gate_arch), &xnor_gate_arch::declare,
                                        &xnor_gate_arch::statements, &kernel::empty_configuration};
const kernel::binding nand_gate_binding{sizeof(nand_gate_arch), &nand_gate_arch::declare,
                                        &nand_gate_arch::statements, &kernel::empty_configuration};
const kernel::binding or_gate_binding{sizeof(or_gate_arch), &or_gate_arch::declare,
                                      &or_gate_arch::statements, &kernel::empty_configuration};
} // namespace riscv

extern "C" void kernel_unit_entry() {
  kernel::elaborate_top({&work::sulvane_info.arch(), sizeof(work::sulvane_record),
                         &work::sulvane_context, &work::sulvane_declare, &work::sulvane_statements,
                         &kernel::empty_configuration});
}
