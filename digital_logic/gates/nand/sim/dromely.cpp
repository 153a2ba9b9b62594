/*
 * Steps of test bench dromely: context and statements defer to the shared bench steps with
 * dromely_info, while declare runs the bench's declare step and then instantiates nand_gate in the
 * record's dut slot.
 */
#include "dromely.h"

#include "nand_gate/nand_gate.h"

namespace work {

const bench_type_info dromely_info({"dromely", dromely_vector_path, "nand_gate", true},
                                   layout_of<dromely_vector_path.size()>());

void dromely_context() {
  bench_context_step();
}

void dromely_declare(kernel::instance& top) {
  auto& r = static_cast<dromely_record&>(top);
  bench_declare(view_of(r), dromely_info);
  // The actuals follow the port order i_a, i_b, o_y, so s_a and s_b drive the inputs and s_y
  // receives the output.
  riscv::nand_gate_instance(r, r.dut, dromely_info.dut(), riscv::nand_gate_binding,
                            ieee::port_of(r.s_a), ieee::port_of(r.s_b), ieee::port_of(r.s_y));
}

void dromely_statements(kernel::instance& top) {
  bench_statements(view_of(static_cast<dromely_record&>(top)), dromely_info);
}

} // namespace work
