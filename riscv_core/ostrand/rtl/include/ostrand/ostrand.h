// Package ostrand of library riscv: the processor core's shared definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ieee/std_logic_1164.h"
#include "kernel/output.h"
#include "kernel/type_info.h"

namespace ostrand {

// The package's source file, as the kernel's messages name it.
inline constexpr std::string_view source_file = "/code/vlsi/riscv/riscv_core/ostrand/rtl/ostrand";

// --- enumerations --------------------------------------------------------------------------
// Every value is stored as its literal's position, from 0 in declaration order.

// The stage and source operand a pipelined core forwards a value from. No conversions.
enum class fwd_type : std::uint8_t { ex_rs1, ex_rs2, mem_rs1, mem_rs2, wb_rs1, wb_rs2, none };

// Instruction formats of the base integer instruction set.
enum class instruction_type : std::uint8_t {
  r_type,
  i_type,
  s_type,
  sb_type,
  j_type,
  u_type,
  unknown_type
};

// The class of an instruction. Shares its codes with size_type.
enum class instruction_group : std::uint8_t {
  r_imm_instr,
  ld_instr,
  st_instr,
  br_instr,
  jal_instr,
  unknown
};

// The integer operations of the arithmetic-logic unit.
enum class alu_operation : std::uint8_t {
  add_alu,
  sub_alu,
  sll_alu,
  slt_alu,
  sltu_alu,
  xor_alu,
  srl_alu,
  sra_alu,
  or_alu,
  and_alu,
  unknown
};

// The 37 instructions of RV32I from LUI to AND, in the order of the base instruction listing.
// clang-format off
enum class op_code : std::uint8_t {
  lui_op, auipc_op, jal_op, jalr_op,
  beq_op, bne_op, blt_op, bge_op, bltu_op, bgeu_op,
  lb_op, lh_op, lw_op, lbu_op, lhu_op,
  sb_op, sh_op, sw_op,
  addi_op, slti_op, sltiu_op, xori_op, ori_op, andi_op, slli_op, srli_op, srai_op,
  add_op, sub_op, sll_op, slt_op, sltu_op, xor_op, srl_op, sra_op, or_op, and_op
};
// clang-format on

// Where the value written back to the register file comes from.
enum class register_file_source : std::uint8_t { memory, alu, pc, unknown };

// Width and signedness of a memory access.
enum class size_type : std::uint8_t { b08_size, b08u_size, b16_size, b16u_size, b32_size, unknown };

// States of a multi-cycle control unit.
enum class riscvstate_type : std::uint8_t { reset, fetch, decode, execute, memop, writeback };

// --- encoders ------------------------------------------------------------------------------
// Each call returns a vector of its own, so changing one result changes no other. The 4-bit
// codes have the index range 0 to 3 with element 0 the most significant bit; the unknown
// literals (and reset) give "0000".

ieee::std_logic_vector to_slv(instruction_type enum_val);
ieee::std_logic_vector to_slv(instruction_group enum_val);
ieee::std_logic_vector to_slv(alu_operation enum_val);
ieee::std_logic_vector to_slv(register_file_source enum_val);
ieee::std_logic_vector to_slv(size_type enum_val);
ieee::std_logic_vector to_slv(riscvstate_type enum_val);
// funct7, funct3 and opcode one after the other, each field most significant bit first: 17
// elements, index range 0 to 16. Fields the instruction's format lacks are zeros.
ieee::std_logic_vector to_slv(op_code enum_val);

// --- decoders ------------------------------------------------------------------------------
// The argument's elements are taken by position from the left, whatever its index range. A
// literal is returned only when every element equals its code exactly ('L' is not '0', 'H'
// is not '1'); anything else, a wrong length included, gives the type's default. Decoders
// never report anything.

instruction_type to_instruction_type(ieee::slv_view arg);         // default unknown_type
instruction_group to_instruction_group(ieee::slv_view arg);       // default unknown
alu_operation to_alu_operation(ieee::slv_view arg);               // default unknown
register_file_source to_register_file_source(ieee::slv_view arg); // default unknown
size_type to_size(ieee::slv_view arg);                            // default unknown
riscvstate_type to_state(ieee::slv_view arg);                     // default reset
op_code to_opcode(ieee::slv_view slv);                            // default add_op

// --- constants -----------------------------------------------------------------------------

// The no-operation instruction word ADDI x0, x0, 0 (hexadecimal 00000013), index range 0 to
// 31 with element 0 instruction bit 31. Empty until the package is elaborated; then it
// refers to fixed data of the package, which is never copied or changed.
extern ieee::slv_view nop;

// --- output line helpers -------------------------------------------------------------------

// Writes msg and one line feed to the kernel's standard output, through its buffer, which goes
// out in whole lines when it is full, at the end of a run and at the program's normal end (a
// return from main or exit), after every object's destructor and every exit handler, so that
// what they print goes out too. The C streams are flushed just before that last write, so the
// program's other files keep their bytes even when it fails.
//
// A write that fails: inside a run of the kernel's main, the run stops with the kernel's fatal
// lines and exit status 1. Inside a run of a program's own main, simulator::run throws
// kernel::fatal_error("text_write failed") to that main, with no fatal lines. Outside a run,
// a write that print itself makes (when the buffer is full, after 64 KiB) throws the same to
// print's caller. Such a throw that nothing catches, from main or from a destructor or an exit
// handler while the program exits, ends the program as a failed write at its normal end does:
// the C streams are flushed and the exit status is 1.
//
// Not promised: print and the kernel are for one thread (threads that print at once can crash
// the program); lines printed with print and with printf or std::cout to the same standard
// output do not keep their order; quick_exit and _Exit drop what is buffered, as they do with
// the C streams.
inline void print(std::string_view msg) {
  kernel::standard_output().write_line(msg);
}

// The decimal image of num, right-aligned after blanks to width characters when it is
// shorter; otherwise the image itself, never cut.
std::string pad_left(std::int32_t num, std::int32_t width);
// The same into out, which has room for max(width, 11) characters; returns the length.
std::size_t pad_left(std::int32_t num, std::int32_t width, char* out);

// --- vector predicates and memory index ----------------------------------------------------

// True exactly when every element is '0' (so true for an empty vector, false for 'L').
bool is_zeros(ieee::slv_view vec);
bool is_not_zeros(ieee::slv_view vec);

// 4 * index + ((word + offset) mod 4), index (3 elements) and word (2 elements) read as
// unsigned numbers by position from the left. An offset above 3 is truncated to its two
// low-order bits with a warning; a metavalue in index or word gives 0 with a warning; a
// negative offset is a fatal bound-check failure.
std::int32_t generate_mem2_index(ieee::slv_view index, ieee::slv_view word, std::int32_t offset);

// --- elaboration ---------------------------------------------------------------------------

// Once-only entry: elaborates IEEE 1164, the unsigned arithmetic and text I/O, registers the
// package's type information, then sets nop. Later calls do nothing.
void elaborate();

// The package's type information: its constant nop, then its eight enumerations.
const kernel::type_info& package_info();

} // namespace ostrand
