#include "nor_gate/nor_gate.h"

#include <cstddef>

#include "kernel/unit_entry.h"

namespace riscv {

using ieee::operator""_sl;

namespace {

const kernel::type_info i_a_info{.kind = kernel::info_kind::port,
                                 .name = "i_a",
                                 .type_name = "std_logic",
                                 .offset = offsetof(nor_gate_arch, i_a),
                                 .mode = 0};
const kernel::type_info i_b_info{.kind = kernel::info_kind::port,
                                 .name = "i_b",
                                 .type_name = "std_logic",
                                 .offset = offsetof(nor_gate_arch, i_b),
                                 .mode = 0};
const kernel::type_info o_y_info{.kind = kernel::info_kind::port,
                                 .name = "o_y",
                                 .type_name = "std_logic",
                                 .offset = offsetof(nor_gate_arch, o_y),
                                 .mode = 1};
const kernel::type_info* const ports[] = {&i_a_info, &i_b_info, &o_y_info};

const kernel::type_info p0_info{
    .kind = kernel::info_kind::process, .name = "P0", .offset = offsetof(nor_gate_arch, p0_area)};
const kernel::type_info* const arch_children[] = {&p0_info};

// Runs on every event of i_a or i_b.
void p0(void* context) {
  auto& self = *static_cast<nor_gate_arch*>(context);
  ieee::drive_on_change(self.o_y.actual(), self.p0_area.o_y_driver,
                        ~(self.i_a.value() | self.i_b.value()));
}

} // namespace

const kernel::type_info nor_gate_entity{.kind = kernel::info_kind::entity,
                                        .name = "nor_gate",
                                        .owner = &kernel::library_riscv,
                                        .children = ports,
                                        .source_file = __FILE__};
const kernel::type_info nor_gate_arch_info{.kind = kernel::info_kind::architecture,
                                           .name = "nor_gate_arch",
                                           .owner = &nor_gate_entity,
                                           .children = arch_children,
                                           .source_file = __FILE__};

void nor_gate_arch::declare(kernel::instance& inst) {
  inst.info = &nor_gate_arch_info;
}

void nor_gate_arch::statements(kernel::instance& inst) {
  auto& self = kernel::record_as<nor_gate_arch>(inst);
  kernel::simulator& k = kernel::sim();
  k.register_sensitized(p0_info, self.head, &p0, &self);
  self.p0_area.o_y_driver = 'U'_sl;
  k.register_driver(self.o_y.actual(), ieee::bytes(&self.p0_area.o_y_driver));
  k.register_sensitivity(self.i_a.actual());
  k.register_sensitivity(self.i_b.actual());
}

void nor_gate_context() {
  ieee::std_logic_1164_elaborate();
}

nor_gate_arch& nor_gate_instance(kernel::instance& parent, kernel::instance_entry& entry,
                                 const kernel::type_info& statement, const kernel::binding& b,
                                 const ieee::logic_port& i_a, const ieee::logic_port& i_b,
                                 const ieee::logic_port& o_y) {
  kernel::instance& child = kernel::allocate_child(parent, entry, statement, b);
  nor_gate_context();
  auto& self = kernel::record_as<nor_gate_arch>(child);
  self.i_a.bind(i_a);
  self.i_b.bind(i_b);
  self.o_y.bind(o_y);
  kernel::simulator::init_driving_value(self.o_y.actual(), ieee::code('U'_sl));
  kernel::elaborate_child(child, b);
  return self;
}

} // namespace riscv
