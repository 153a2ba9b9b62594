// Test bench dromely: nand_gate under test, two inputs.
#pragma once

#include <string_view>

#include "kernel/instance.h"
#include "testbench/testbench.h"

namespace work {

inline constexpr std::string_view dromely_vector_path =
    "/code/vlsi/riscv/digital_logic/gates/nand/sim/data/nand_gate_vectors.txt";
using dromely_record = bench_record<dromely_vector_path.size()>;

extern const bench_type_info dromely_info;
// The entity's binding to sim, defined by the program's elaboration unit.
extern const kernel::binding dromely_binding;

// The steps of architecture sim, as the program's elaboration unit calls them.
void dromely_context();
void dromely_declare(kernel::instance& top);
void dromely_statements(kernel::instance& top);

} // namespace work
