/*
 * Gives the sulvane bench its type information and its three elaboration steps. Each step hands
 * the shared bench code a view of the record, and declare also adds an xnor_gate as dut.
 */
#include "sulvane.h"

#include "xnor_gate/xnor_gate.h"

namespace work {

// true marks the bench as two-input, and the layout is taken from a record sized for this path.
const bench_type_info sulvane_info({"sulvane", sulvane_vector_path, "xnor_gate", true},
                                   layout_of<sulvane_vector_path.size()>());

void sulvane_context() {
  bench_context_step();
}

void sulvane_declare(kernel::instance& top) {
  auto& r = static_cast<sulvane_record&>(top);
  bench_declare(view_of(r), sulvane_info);
  // dut is instanced after bench_declare, so s_a, s_b and s_y already exist for its port bindings.
  riscv::xnor_gate_instance(r, r.dut, sulvane_info.dut(), riscv::xnor_gate_binding,
                            ieee::port_of(r.s_a), ieee::port_of(r.s_b), ieee::port_of(r.s_y));
}

void sulvane_statements(kernel::instance& top) {
  bench_statements(view_of(static_cast<sulvane_record&>(top)), sulvane_info);
}

} // namespace work
