// Test-only stand-ins that the unit of kestrow binds: the bench kestrow, xor_gate built from one
// and_gate and two nor_gate instances (xor = nor (a and b, nor (a, b))), and and_gate.
#include <array>

#include "gate_common/basic_gate.h"
#include "ieee/logic_signal.h"
#include "kernel/elaboration.h"
#include "kernel/simulator.h"
#include "kestrow.h"
#include "nor_gate/nor_gate.h"
#include "xnor_gate/xnor_gate.h"

namespace riscv {

using ieee::operator""_sl;

struct xor_gate_arch {
  kernel::instance head;
  ieee::logic_port i_a, i_b, o_y;
  ieee::logic_signal and1_out, nor1_out, result;
  kernel::instance_entry and1, nor1, nor2;
  gate::p0_state p0_area;
};
// The unit reserves xnor_gate_arch's size for an xor_gate record, so any field added here must
// keep the record within it or compilation stops.
static_assert(sizeof(xor_gate_arch) <= sizeof(xnor_gate_arch), "the unit sizes xor_gate so");

namespace {
// Each architecture info points at its entity and each entity at library_riscv; the process,
// signal and instance infos below have no parent, and their names become path parts such as
// ".dut.and1.P0".
const kernel::type_info and_entity{kernel::info_kind::entity, "and_gate", &kernel::library_riscv};
const kernel::type_info and_arch{kernel::info_kind::architecture, "and_gate_arch", &and_entity};
const kernel::type_info xor_entity{kernel::info_kind::entity, "xor_gate", &kernel::library_riscv};
const kernel::type_info xor_arch{kernel::info_kind::architecture, "xor_gate_arch", &xor_entity};
const kernel::type_info p0_info{kernel::info_kind::process, "P0"};
const kernel::type_info and1_out_info{kernel::info_kind::signal, "and1_out"};
const kernel::type_info nor1_out_info{kernel::info_kind::signal, "nor1_out"};
const kernel::type_info result_info{kernel::info_kind::signal, "result"};
const kernel::type_info and1_info{kernel::info_kind::instance, "and1"};
const kernel::type_info nor1_info{kernel::info_kind::instance, "nor1"};
const kernel::type_info nor2_info{kernel::info_kind::instance, "nor2"};
} // namespace

// A basic gate takes its record and steps from basic_gate: only its process is its own.
struct and_gate_arch : gate::basic_gate<and_gate_arch, gate::two_input_record, and_arch> {
  // Drives the element-wise and of the two inputs, so '1' and '0' gives '0'.
  static void p0(and_gate_arch& self) { gate::drive(self, self.i_a.value() & self.i_b.value()); }
};
static_assert(sizeof(and_gate_arch) <= sizeof(nor_gate_arch), "the unit sizes and_gate so");

// Forwards to the declare step that basic_gate supplies, as the next function does for its
// statements step.
void and_gate_arch_declare(kernel::instance& inst) {
  and_gate_arch::declare(inst);
}

void and_gate_arch_statements(kernel::instance& inst) {
  and_gate_arch::statements(inst);
}

// Creates the internal signals at 'U' in the order the simulator later lists them, then
// instantiates and1, nor1 and nor2, which is also the order of their processes. With a = b = '1',
// and1_out is '1' and nor1_out is '0', so result = nor('1', '0') = '0'. With a = '1' and b = '0',
// both are '0' and result is '1'.
void xor_gate_arch_declare(kernel::instance& inst) {
  auto& self = kernel::record_as<xor_gate_arch>(inst);
  inst.info = &xor_arch;
  self.and1_out.create(and1_out_info, self.head, 'U'_sl);
  self.nor1_out.create(nor1_out_info, self.head, 'U'_sl);
  self.result.create(result_info, self.head, 'U'_sl);
  gate::two_input_instance<and_gate_arch>(self.head, self.and1, and1_info, and_gate_binding,
                                          self.i_a, self.i_b, ieee::port_of(self.and1_out));
  nor_gate_instance(self.head, self.nor1, nor1_info, nor_gate_binding, self.i_a, self.i_b,
                    ieee::port_of(self.nor1_out));
  nor_gate_instance(self.head, self.nor2, nor2_info, nor_gate_binding, ieee::port_of(self.and1_out),
                    ieee::port_of(self.nor1_out), ieee::port_of(self.result));
}

void xor_gate_arch_statements(kernel::instance& inst) {
  auto& self = kernel::record_as<xor_gate_arch>(inst);
  // Adds the gate's own process P0, triggered by result alone, which copies result onto the output
  // port. The context pointer it receives is this record.
  gate::register_output_process(
      self, p0_info,
      [](void* c) {
        auto& g = *static_cast<xor_gate_arch*>(c);
        gate::drive(g, g.result.value());
      },
      std::array{self.result.handle});
}

} // namespace riscv

namespace work {

namespace {
// Bench description: name, vector file path, entity under test and a flag, with a record layout
// sized for the length of the vector path.
const bench_type_info kestrow_info({"kestrow", kestrow_vector_path, "xor_gate", true},
                                   layout_of<kestrow_vector_path.size()>());
} // namespace

const kernel::type_info& kestrow_sim_info() {
  return kestrow_info.arch();
}

void kestrow_context() {
  bench_context_step();
}

// Declares the bench's own parts first, then instantiates the xor_gate under test as dut, wiring
// s_a and s_b to its inputs and s_y to its output.
void kestrow_declare(kernel::instance& top) {
  auto& r = static_cast<kestrow_record&>(top);
  bench_declare(view_of(r), kestrow_info);
  riscv::gate::two_input_instance<riscv::xor_gate_arch>(
      r, r.dut, kestrow_info.dut(), riscv::xor_gate_binding, ieee::port_of(r.s_a),
      ieee::port_of(r.s_b), ieee::port_of(r.s_y));
}

void kestrow_statements(kernel::instance& top) {
  bench_statements(view_of(static_cast<kestrow_record&>(top)), kestrow_info);
}

} // namespace work
