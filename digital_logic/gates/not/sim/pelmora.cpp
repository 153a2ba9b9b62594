/*
 * Steps of test bench pelmora: context and statements defer to the shared bench steps with
 * pelmora_info, while declare runs the bench's declare step and then instantiates not_gate in the
 * record's dut slot.
 */
#include "pelmora.h"

#include "not_gate/not_gate.h"

namespace work {

const bench_type_info pelmora_info({"pelmora", pelmora_vector_path, "not_gate", false},
                                   layout_of<pelmora_vector_path.size()>());

void pelmora_context() {
  bench_context_step();
}

void pelmora_declare(kernel::instance& top) {
  auto& r = static_cast<pelmora_record&>(top);
  bench_declare(view_of(r), pelmora_info);
  // The one-input instance step takes only i_a and o_y, so s_a and s_y are bound in that order.
  riscv::not_gate_instance(r, r.dut, pelmora_info.dut(), riscv::not_gate_binding,
                           ieee::port_of(r.s_a), ieee::port_of(r.s_y));
}

void pelmora_statements(kernel::instance& top) {
  bench_statements(view_of(static_cast<pelmora_record&>(top)), pelmora_info);
}

} // namespace work
