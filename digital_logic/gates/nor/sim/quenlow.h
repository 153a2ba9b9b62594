// Test bench quenlow: nor_gate under test, two inputs.
#pragma once

#include <string_view>

#include "kernel/instance.h"
#include "testbench/testbench.h"

namespace work {

inline constexpr std::string_view quenlow_vector_path =
    "/code/vlsi/riscv/digital_logic/gates/nor/sim/data/nor_gate_vectors.txt";
using quenlow_record = bench_record<quenlow_vector_path.size()>;

extern const bench_type_info quenlow_info;
// The entity's binding to sim, defined by the program's elaboration unit.
extern const kernel::binding quenlow_binding;

// The steps of architecture sim, as the program's elaboration unit calls them.
void quenlow_context();
void quenlow_declare(kernel::instance& top);
void quenlow_statements(kernel::instance& top);

} // namespace work
