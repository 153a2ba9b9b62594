#include "not_gate/not_gate.h"

#include <cstddef>

#include "gate_common/gate_common.h"

namespace riscv {

namespace {

const kernel::type_info i_a_info =
    gate::port_info("i_a", offsetof(not_gate_arch, i_a), gate::mode_in);
const kernel::type_info o_y_info =
    gate::port_info("o_y", offsetof(not_gate_arch, o_y), gate::mode_out);
const kernel::type_info* const ports[] = {&i_a_info, &o_y_info};

const kernel::type_info p0_info = gate::process_info(offsetof(not_gate_arch, p0_area));
const kernel::type_info* const arch_children[] = {&p0_info};

// Runs on every event of i_a.
void p0(void* context) {
  auto& self = *static_cast<not_gate_arch*>(context);
  ieee::drive_on_change(self.o_y.actual(), self.p0_area.o_y_driver, ~self.i_a.value());
}

} // namespace

const kernel::type_info not_gate_entity{.kind = kernel::info_kind::entity,
                                        .name = "not_gate",
                                        .owner = &kernel::library_riscv,
                                        .children = ports,
                                        .source_file = __FILE__};
const kernel::type_info not_gate_arch_info{.kind = kernel::info_kind::architecture,
                                           .name = "not_gate_arch",
                                           .owner = &not_gate_entity,
                                           .children = arch_children,
                                           .source_file = __FILE__};

void not_gate_arch::declare(kernel::instance& inst) {
  inst.info = &not_gate_arch_info;
}

void not_gate_arch::statements(kernel::instance& inst) {
  auto& self = kernel::record_as<not_gate_arch>(inst);
  gate::register_output_process(self, p0_info, &p0, {self.i_a.sig});
}

void not_gate_context() {
  ieee::std_logic_1164_elaborate();
}

not_gate_arch& not_gate_instance(kernel::instance& parent, kernel::instance_entry& entry,
                                 const kernel::type_info& statement, const kernel::binding& b,
                                 const ieee::logic_port& i_a, const ieee::logic_port& o_y) {
  return gate::instantiate<not_gate_arch>(parent, entry, statement, b, &not_gate_context, i_a, o_y);
}

} // namespace riscv
