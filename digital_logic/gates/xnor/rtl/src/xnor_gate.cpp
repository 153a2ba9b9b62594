/*
 * Builds xnor_gate_arch as a small network: nand1 and or1 each take i_a and i_b, and nand2
 * combines their outputs, nand1_out and or1_out, into the internal signal result. Process P0
 * copies result to o_y. Each signal, instance and the process is described by a type_info that
 * carries its offset in xnor_gate_arch, and these are listed as the architecture's children.
 * declare must run before statements, because P0 waits on the result signal that declare creates.
 */
#include "xnor_gate/xnor_gate.h"

#include <array>
#include <cstddef>

#include "gate_common/basic_gate.h"
#include "nand_gate/nand_gate.h"
#include "or_gate/or_gate.h"

namespace riscv {

using ieee::operator""_sl;

namespace {

// Describes one std_logic signal of the architecture at the given byte offset of its record.
constexpr kernel::type_info signal(std::string_view name, std::size_t offset) {
  return {
      .kind = kernel::info_kind::signal, .name = name, .type_name = "std_logic", .offset = offset};
}
// Describes a component instance, naming its entity by string, at the given offset of the record.
constexpr kernel::type_info instance(std::string_view name, std::string_view entity,
                                     std::size_t offset) {
  return {.kind = kernel::info_kind::instance, .name = name, .type_name = entity, .offset = offset};
}

// The entity's ports are those of every two-input gate, at the same places of the record.
static_assert(offsetof(xnor_gate_arch, i_a) == offsetof(gate::two_input_record, i_a) &&
              offsetof(xnor_gate_arch, i_b) == offsetof(gate::two_input_record, i_b) &&
              offsetof(xnor_gate_arch, o_y) == offsetof(gate::two_input_record, o_y));
// The shared two-input port descriptors can be reused because the static_assert above pins i_a,
// i_b and o_y to the same offsets.
constexpr auto& ports = gate::record_info<gate::two_input_record>::ports;

const kernel::type_info nand1_out_info = signal("nand1_out", offsetof(xnor_gate_arch, nand1_out));
const kernel::type_info or1_out_info = signal("or1_out", offsetof(xnor_gate_arch, or1_out));
const kernel::type_info result_info = signal("result", offsetof(xnor_gate_arch, result));
const kernel::type_info nand1_info =
    instance("nand1", "nand_gate", offsetof(xnor_gate_arch, nand1));
const kernel::type_info or1_info = instance("or1", "or_gate", offsetof(xnor_gate_arch, or1));
const kernel::type_info nand2_info =
    instance("nand2", "nand_gate", offsetof(xnor_gate_arch, nand2));
const kernel::type_info p0_info = gate::process_info(offsetof(xnor_gate_arch, p0_area));
// The children are listed in declaration order: the three signals, the three instances, then P0.
const kernel::type_info* const arch_children[] = {
    &nand1_out_info, &or1_out_info, &result_info, &nand1_info, &or1_info, &nand2_info, &p0_info};

// P0, on every event of result.
void p0(void* context) {
  // The context is the architecture record that statements passed when it registered P0.
  auto& self = *static_cast<xnor_gate_arch*>(context);
  // Copies the current value of result onto the entity's output through the shared gate driver.
  gate::drive(self, self.result.value());
}

} // namespace

const kernel::type_info xnor_gate_entity = gate::entity_info("xnor_gate", ports, __FILE__);
const kernel::type_info xnor_gate_arch_info =
    gate::arch_info("xnor_gate_arch", xnor_gate_entity, arch_children, __FILE__);

// The internal signals exist before the instances that are bound to them; each instance is
// elaborated whole, its process registered, before the next one starts.
void xnor_gate_arch::declare(kernel::instance& inst) {
  // The kernel instance is reinterpreted as this architecture's record, so every field below is
  // written in place.
  auto& self = kernel::record_as<xnor_gate_arch>(inst);
  inst.info = &xnor_gate_arch_info;
  // Each internal signal starts at 'U' until the instance driving it produces a value.
  self.nand1_out.create(nand1_out_info, self.head, 'U'_sl);
  self.or1_out.create(or1_out_info, self.head, 'U'_sl);
  self.result.create(result_info, self.head, 'U'_sl);
  nand_gate_instance(self.head, self.nand1, nand1_info, nand_gate_binding, self.i_a, self.i_b,
                     ieee::port_of(self.nand1_out));
  or_gate_instance(self.head, self.or1, or1_info, or_gate_binding, self.i_a, self.i_b,
                   ieee::port_of(self.or1_out));
  // nand2 is bound to nand1_out and or1_out as inputs, so both signals must already exist.
  nand_gate_instance(self.head, self.nand2, nand2_info, nand_gate_binding,
                     ieee::port_of(self.nand1_out), ieee::port_of(self.or1_out),
                     ieee::port_of(self.result));
}

void xnor_gate_arch::statements(kernel::instance& inst) {
  auto& self = kernel::record_as<xnor_gate_arch>(inst);
  // result is the only entry in P0's sensitivity list, so o_y changes only when result has an
  // event.
  gate::register_output_process(self, p0_info, &p0, std::array{self.result.handle});
}

} // namespace riscv
