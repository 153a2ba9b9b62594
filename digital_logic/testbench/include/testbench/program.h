// A test bench program from its definition: the record, the type information, the steps of
// architecture sim and the top unit that its elaboration entry runs.
#pragma once

#include <string_view>

#include "kernel/elaboration.h"
#include "kernel/instance.h"
#include "testbench/testbench.h"

namespace work {

// Definition is what sets one program apart, a struct of
//   static constexpr std::string_view name;        the test bench entity, the program's name
//   static constexpr std::string_view vector_path; absolute path of its test-vector file
//   using gate = ...;                               the architecture of dut (riscv::or_gate_arch)
//   static constexpr std::string_view gate_name;   the entity of dut ("or_gate")
//   static constexpr const kernel::binding& gate_binding; that entity's binding
//   static constexpr unsigned inputs;               1 (s_a) or 2 (s_a, s_b)
// The steps are defined in testbench/program_steps.h, which only the program's bench source
// includes: the elaboration unit refers to them and so holds none of the bench's code.
template <typename Definition> struct program {
  static_assert(Definition::inputs == 1 || Definition::inputs == 2);
  using record = bench_record<Definition::vector_path.size()>;

  static const bench_type_info info;
  static void context();
  static void declare(kernel::instance& top);
  static void statements(kernel::instance& top);

  // The entity's binding to sim; the entry calls the steps directly and never uses it.
  static constexpr kernel::binding binding() {
    return {sizeof(record), &declare, &statements, &kernel::empty_configuration};
  }
  // What the elaboration entry needs of the top.
  static kernel::top_unit top() {
    return {&info.arch(), sizeof(record), &context,
            &declare,     &statements,    &kernel::empty_configuration};
  }
};

// The settings descriptor of every program's unit: the 2008 packages, 32-bit integers and
// 64-bit time.
inline constexpr kernel::settings_descriptor unit_settings{2008, 32, 64};

} // namespace work
