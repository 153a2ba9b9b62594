// The package's helpers, its constant nop and its elaboration.
#include <algorithm>
#include <array>
#include <cstddef>

#include "ieee/numeric_std.h"
#include "kernel/elaboration.h"
#include "kernel/image.h"
#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "kernel/textio.h"
#include "ostrand/ostrand.h"

namespace ostrand {

// --- output line helpers -------------------------------------------------------------------

std::string pad_left(std::int32_t num, std::int32_t width) {
  // Sizes the result to the wider of the image and the field: num -42 with width 5 gives a
  // five-character buffer holding "  -42". A width that is zero, negative or below the image
  // length gives just the image.
  const std::size_t length = kernel::integer_image_length(num);
  std::string result(std::max(length, width > 0 ? static_cast<std::size_t>(width) : 0), ' ');
  // The pointer overload writes exactly blanks plus image length characters, which equals the
  // buffer size chosen above, so no fill blank is left over.
  pad_left(num, width, result.data());
  return result;
}

// out must have room for the larger of width and the image length; the return value is the count
// written, so a caller can append further text at out plus that count.
std::size_t pad_left(std::int32_t num, std::int32_t width, char* out) {
  const std::size_t length = kernel::integer_image_length(num);
  // Only a wider field pads; a narrower one never cuts the image.
  const std::size_t blanks = width > 0 && static_cast<std::size_t>(width) > length
                                 ? static_cast<std::size_t>(width) - length
                                 : 0;
  for (std::size_t i = 0; i < blanks; ++i) out[i] = ' ';
  // The image goes after the blanks, so the number is right-aligned in the field.
  kernel::integer_image(num, out + blanks);
  return blanks + length;
}

// --- vector predicates and memory index ----------------------------------------------------

bool is_zeros(ieee::slv_view vec) {
  // Only the value '0' counts: 'L', 'U' or any other element makes the result false, and an empty
  // vector gives true.
  for (const ieee::std_ulogic e : vec) {
    if (e != ieee::std_ulogic::zero) return false;
  }
  return true;
}

// Being the plain negation, it is true for a vector holding 'U' or 'X' as well as for one holding
// a '1'.
bool is_not_zeros(ieee::slv_view vec) {
  return !is_zeros(vec);
}

// Computes index times 4 plus (word + offset) mod 4. Example with a two-element word: index "10",
// word "01", offset 3 gives block 8, a sum of 1 + 3 that wraps to 0, and a result of 8.
std::int32_t generate_mem2_index(ieee::slv_view index, ieee::slv_view word, std::int32_t offset) {
  // The block's first position comes first; it reports nothing, so with a negative offset
  // the bound-check failure is the only message.
  const ieee::std_logic_vector block = ieee::multiply(index, 4);
  if (offset < 0) kernel::bound_check_failure(source_file, 664);
  // Moving on within the block wraps at four: the two-element sum drops its carry, and an
  // offset above 3 loses its high bits (with the arithmetic's truncation warning).
  const ieee::std_logic_vector moved = ieee::add(word, offset);
  // Reduces the moved position to 0..3 so the result stays inside the block of four.
  const ieee::std_logic_vector within = ieee::modulo(moved, 4);
  return ieee::to_integer(ieee::add(block, within));
}

// --- constants and elaboration -------------------------------------------------------------

ieee::slv_view nop;

namespace {

using ieee::std_ulogic;
// One-letter names keep the bit table below readable as rows of sixteen bits.
constexpr std_ulogic o = std_ulogic::zero;
constexpr std_ulogic l = std_ulogic::one;

// ADDI x0, x0, 0: hexadecimal 00000013, instruction bit 31 first.
constexpr std::array<std_ulogic, 32> nop_value = {
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, // 0000
    o, o, o, o, o, o, o, o, o, o, o, l, o, o, l, l, // 0013
};

// Set by the first elaborate call, so the package is registered and nop is bound only once.
kernel::elaboration_flag package_flag;

// Declared ahead because enumeration() and the declaration records take its address before its
// definition below.
extern const kernel::type_info package;

// Each type info keeps a std::span over its literal array rather than a copy, so these arrays must
// live as long as the records; as namespace-scope constants they do.
constexpr std::string_view fwd_type_literals[] = {"ex_rs1", "ex_rs2", "mem_rs1", "mem_rs2",
                                                  "wb_rs1", "wb_rs2", "none"};
constexpr std::string_view instruction_type_literals[] = {
    "r_type", "i_type", "s_type", "sb_type", "j_type", "u_type", "unknown_type"};
constexpr std::string_view instruction_group_literals[] = {"r_imm_instr", "ld_instr",  "st_instr",
                                                           "br_instr",    "jal_instr", "unknown"};
constexpr std::string_view alu_operation_literals[] = {"add_alu",  "sub_alu", "sll_alu", "slt_alu",
                                                       "sltu_alu", "xor_alu", "srl_alu", "sra_alu",
                                                       "or_alu",   "and_alu", "unknown"};
constexpr std::string_view op_code_literals[] = {
    "lui_op",  "auipc_op", "jal_op",  "jalr_op", "beq_op",   "bne_op",  "blt_op", "bge_op",
    "bltu_op", "bgeu_op",  "lb_op",   "lh_op",   "lw_op",    "lbu_op",  "lhu_op", "sb_op",
    "sh_op",   "sw_op",    "addi_op", "slti_op", "sltiu_op", "xori_op", "ori_op", "andi_op",
    "slli_op", "srli_op",  "srai_op", "add_op",  "sub_op",   "sll_op",  "slt_op", "sltu_op",
    "xor_op",  "srl_op",   "sra_op",  "or_op",   "and_op"};
constexpr std::string_view register_file_source_literals[] = {"memory", "alu", "pc", "unknown"};
constexpr std::string_view size_type_literals[] = {"b08_size",  "b08u_size", "b16_size",
                                                   "b16u_size", "b32_size",  "unknown"};
constexpr std::string_view riscvstate_type_literals[] = {"reset",   "fetch", "decode",
                                                         "execute", "memop", "writeback"};

// Every enumeration record shares its kind and owner; only the name and the literal list differ.
constexpr kernel::type_info enumeration(std::string_view name,
                                        std::span<const std::string_view> literals) {
  return {.kind = kernel::info_kind::enumeration,
          .name = name,
          .owner = &package,
          .literals = literals};
}

// The package's declarations in declaration order. nop's value is package data, not part of
// an instance record: the type information holds its address instead of an offset.
const kernel::type_info nop_info{.kind = kernel::info_kind::constant,
                                 .name = "nop",
                                 .owner = &package,
                                 .type_name = "std_logic_vector",
                                 .address = &nop};
const kernel::type_info fwd_type_info = enumeration("fwd_type", fwd_type_literals);
const kernel::type_info instruction_type_info =
    enumeration("instruction_type", instruction_type_literals);
const kernel::type_info instruction_group_info =
    enumeration("instruction_group", instruction_group_literals);
const kernel::type_info alu_operation_info = enumeration("alu_operation", alu_operation_literals);
const kernel::type_info op_code_info = enumeration("op_code", op_code_literals);
const kernel::type_info register_file_source_info =
    enumeration("register_file_source", register_file_source_literals);
const kernel::type_info size_type_info = enumeration("size_type", size_type_literals);
const kernel::type_info riscvstate_type_info =
    enumeration("riscvstate_type", riscvstate_type_literals);

// The package record takes this array as its children, so this order is the order in which the
// declarations appear under the package.
const kernel::type_info* const declarations[] = {&nop_info,
                                                 &fwd_type_info,
                                                 &instruction_type_info,
                                                 &instruction_group_info,
                                                 &alu_operation_info,
                                                 &op_code_info,
                                                 &register_file_source_info,
                                                 &size_type_info,
                                                 &riscvstate_type_info};

const kernel::type_info package{.kind = kernel::info_kind::package,
                                .name = "ostrand",
                                .owner = &kernel::library_riscv,
                                .children = declarations,
                                .source_file = source_file};

} // namespace

// Returns the static record itself; it exists before elaborate runs, but the simulator learns of
// it only through elaborate.
const kernel::type_info& package_info() {
  return package;
}

// Registers the package with the simulator and binds nop; it must run before nop is read, since
// until then nop is a default-constructed view.
void elaborate() {
  // A call after the first returns here at once, so this function neither elaborates the
  // dependencies nor registers the package a second time.
  if (package_flag.test_and_set()) return;
  ieee::std_logic_1164_elaborate();
  ieee::numeric_std_elaborate();
  kernel::textio_elaborate();
  kernel::sim().register_package(package);
  // The ascending range 0 to 31 makes element 0 the table's first entry, instruction bit 31.
  nop = ieee::slv_view(nop_value.data(), ieee::index_range::to(0, 31));
}

} // namespace ostrand
