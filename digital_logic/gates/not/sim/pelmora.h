// Test bench pelmora: not_gate under test, one input.
#pragma once

#include <string_view>

#include "kernel/instance.h"
#include "testbench/testbench.h"

namespace work {

inline constexpr std::string_view pelmora_vector_path =
    "/code/vlsi/riscv/digital_logic/gates/not/sim/data/not_gate_vectors.txt";
using pelmora_record = bench_record<pelmora_vector_path.size()>;

extern const bench_type_info pelmora_info;
// The entity's binding to sim, defined by the program's elaboration unit.
extern const kernel::binding pelmora_binding;

// The steps of architecture sim, as the program's elaboration unit calls them.
void pelmora_context();
void pelmora_declare(kernel::instance& top);
void pelmora_statements(kernel::instance& top);

} // namespace work
