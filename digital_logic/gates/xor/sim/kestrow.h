// The pieces that the elaboration unit of the program kestrow binds: its test bench kestrow,
// whose gate under test is an xor_gate built from and_gate and nor_gate instances. Only the
// unit and nor_gate are part of this library; the program that links the unit supplies the
// rest.
#pragma once

#include <string_view>

#include "kernel/instance.h"
#include "kernel/type_info.h"
#include "testbench/testbench.h"

namespace work {

inline constexpr std::string_view kestrow_vector_path =
    "/code/vlsi/riscv/digital_logic/gates/xor/sim/data/xor_gate_vectors.txt";
// kestrow's top instance is sized like a two-input test bench's.
using kestrow_record = bench_record<kestrow_vector_path.size()>;

// Supplied by the program: the type information of sim, the context-package step, and the
// declaration and statement steps of sim.
const kernel::type_info& kestrow_sim_info();
void kestrow_context();
void kestrow_declare(kernel::instance& top);
void kestrow_statements(kernel::instance& top);

extern const kernel::binding kestrow_binding;

} // namespace work

namespace riscv {

// Supplied by the program: the steps of xor_gate_arch and of and_gate_arch.
void xor_gate_arch_declare(kernel::instance& inst);
void xor_gate_arch_statements(kernel::instance& inst);
void and_gate_arch_declare(kernel::instance& inst);
void and_gate_arch_statements(kernel::instance& inst);

// Defined by the unit: xor_gate's record is sized like xnor_gate_arch's, and_gate's like a
// basic two-input gate's.
extern const kernel::binding xor_gate_binding;
extern const kernel::binding and_gate_binding;

} // namespace riscv
