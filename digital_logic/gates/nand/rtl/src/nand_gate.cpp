#include "nand_gate/nand_gate.h"

#include <cstddef>

#include "gate_common/gate_common.h"

namespace riscv {

namespace {

const kernel::type_info i_a_info =
    gate::port_info("i_a", offsetof(nand_gate_arch, i_a), gate::mode_in);
const kernel::type_info i_b_info =
    gate::port_info("i_b", offsetof(nand_gate_arch, i_b), gate::mode_in);
const kernel::type_info o_y_info =
    gate::port_info("o_y", offsetof(nand_gate_arch, o_y), gate::mode_out);
const kernel::type_info* const ports[] = {&i_a_info, &i_b_info, &o_y_info};

const kernel::type_info p0_info = gate::process_info(offsetof(nand_gate_arch, p0_area));
const kernel::type_info* const arch_children[] = {&p0_info};

// Runs on every event of i_a or i_b.
void p0(void* context) {
  auto& self = *static_cast<nand_gate_arch*>(context);
  ieee::drive_on_change(self.o_y.actual(), self.p0_area.o_y_driver,
                        ieee::nand(self.i_a.value(), self.i_b.value()));
}

} // namespace

const kernel::type_info nand_gate_entity{.kind = kernel::info_kind::entity,
                                         .name = "nand_gate",
                                         .owner = &kernel::library_riscv,
                                         .children = ports,
                                         .source_file = __FILE__};
const kernel::type_info nand_gate_arch_info{.kind = kernel::info_kind::architecture,
                                            .name = "nand_gate_arch",
                                            .owner = &nand_gate_entity,
                                            .children = arch_children,
                                            .source_file = __FILE__};

void nand_gate_arch::declare(kernel::instance& inst) {
  inst.info = &nand_gate_arch_info;
}

void nand_gate_arch::statements(kernel::instance& inst) {
  auto& self = kernel::record_as<nand_gate_arch>(inst);
  gate::register_output_process(self, p0_info, &p0, {self.i_a.sig, self.i_b.sig});
}

void nand_gate_context() {
  ieee::std_logic_1164_elaborate();
}

nand_gate_arch& nand_gate_instance(kernel::instance& parent, kernel::instance_entry& entry,
                                   const kernel::type_info& statement, const kernel::binding& b,
                                   const ieee::logic_port& i_a, const ieee::logic_port& i_b,
                                   const ieee::logic_port& o_y) {
  return gate::instantiate<nand_gate_arch>(parent, entry, statement, b, &nand_gate_context, i_a,
                                           i_b, o_y);
}

} // namespace riscv
