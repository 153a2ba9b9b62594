/*
 * Steps of test bench quenlow: context and statements defer to the shared bench steps with
 * quenlow_info, while declare runs the bench's declare step and then instantiates nor_gate in the
 * record's dut slot.
 */
#include "quenlow.h"

#include "nor_gate/nor_gate.h"

namespace work {

const bench_type_info quenlow_info({"quenlow", quenlow_vector_path, "nor_gate", true},
                                   layout_of<quenlow_vector_path.size()>());

void quenlow_context() {
  bench_context_step();
}

void quenlow_declare(kernel::instance& top) {
  auto& r = static_cast<quenlow_record&>(top);
  bench_declare(view_of(r), quenlow_info);
  // The actuals follow the port order i_a, i_b, o_y, so s_a and s_b drive the inputs and s_y
  // receives the output.
  riscv::nor_gate_instance(r, r.dut, quenlow_info.dut(), riscv::nor_gate_binding,
                           ieee::port_of(r.s_a), ieee::port_of(r.s_b), ieee::port_of(r.s_y));
}

void quenlow_statements(kernel::instance& top) {
  bench_statements(view_of(static_cast<quenlow_record&>(top)), quenlow_info);
}

} // namespace work
