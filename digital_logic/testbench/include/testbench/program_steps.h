// The steps and the type information of program<Definition>, for the program's bench source.
#pragma once

#include "gate_common/gate_common.h"
#include "ieee/logic_signal.h"
#include "testbench/program.h"

namespace work {

template <typename D>
const bench_type_info program<D>::info({D::name, D::vector_path, D::gate_name, D::inputs == 2},
                                       layout_of<D::vector_path.size()>());

template <typename D> void program<D>::context() {
  bench_context_step();
}

// The signals, the reader and vector_path, then dut's instance step with its ports bound to
// s_a, [s_b,] s_y in declaration order.
template <typename D> void program<D>::declare(kernel::instance& top) {
  auto& r = static_cast<record&>(top);
  bench_declare(view_of(r), info);
  if constexpr (D::inputs == 1) {
    riscv::gate::one_input_instance<typename D::gate>(r, r.dut, info.dut(), D::gate_binding,
                                                      ieee::port_of(r.s_a), ieee::port_of(r.s_y));
  } else {
    riscv::gate::two_input_instance<typename D::gate>(r, r.dut, info.dut(), D::gate_binding,
                                                      ieee::port_of(r.s_a), ieee::port_of(r.s_b),
                                                      ieee::port_of(r.s_y));
  }
}

template <typename D> void program<D>::statements(kernel::instance& top) {
  bench_statements(view_of(static_cast<record&>(top)), info);
}

} // namespace work
