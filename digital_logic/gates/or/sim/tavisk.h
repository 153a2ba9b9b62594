// Test bench tavisk: or_gate under test, two inputs.
#pragma once

#include <string_view>

#include "kernel/instance.h"
#include "testbench/testbench.h"

namespace work {

inline constexpr std::string_view tavisk_vector_path =
    "/code/vlsi/riscv/digital_logic/gates/or/sim/data/or_gate_vectors.txt";
using tavisk_record = bench_record<tavisk_vector_path.size()>;

extern const bench_type_info tavisk_info;
// The entity's binding to sim, defined by the program's elaboration unit.
extern const kernel::binding tavisk_binding;

// The steps of architecture sim, as the program's elaboration unit calls them.
void tavisk_context();
void tavisk_declare(kernel::instance& top);
void tavisk_statements(kernel::instance& top);

} // namespace work
