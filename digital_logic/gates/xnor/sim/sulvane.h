// Test bench sulvane: xnor_gate under test, two inputs.
#pragma once

#include <string_view>

#include "kernel/instance.h"
#include "testbench/testbench.h"

namespace work {

inline constexpr std::string_view sulvane_vector_path =
    "/code/vlsi/riscv/digital_logic/gates/xnor/sim/data/xnor_gate_vectors.txt";
using sulvane_record = bench_record<sulvane_vector_path.size()>;

extern const bench_type_info sulvane_info;
// The entity's binding to sim, defined by the program's elaboration unit.
extern const kernel::binding sulvane_binding;

// The steps of architecture sim, as the program's elaboration unit calls them.
void sulvane_context();
void sulvane_declare(kernel::instance& top);
void sulvane_statements(kernel::instance& top);

} // namespace work
