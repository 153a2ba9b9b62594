/*
 * Steps of test bench tavisk: context and statements defer to the shared bench steps with
 * tavisk_info, while declare runs the bench's declare step and then instantiates or_gate in the
 * record's dut slot.
 */
#include "tavisk.h"

#include "or_gate/or_gate.h"

namespace work {

const bench_type_info tavisk_info({"tavisk", tavisk_vector_path, "or_gate", true},
                                  layout_of<tavisk_vector_path.size()>());

void tavisk_context() {
  bench_context_step();
}

void tavisk_declare(kernel::instance& top) {
  auto& r = static_cast<tavisk_record&>(top);
  bench_declare(view_of(r), tavisk_info);
  // The actuals follow the port order i_a, i_b, o_y, so s_a and s_b drive the inputs and s_y
  // receives the output.
  riscv::or_gate_instance(r, r.dut, tavisk_info.dut(), riscv::or_gate_binding, ieee::port_of(r.s_a),
                          ieee::port_of(r.s_b), ieee::port_of(r.s_y));
}

void tavisk_statements(kernel::instance& top) {
  bench_statements(view_of(static_cast<tavisk_record&>(top)), tavisk_info);
}

} // namespace work
