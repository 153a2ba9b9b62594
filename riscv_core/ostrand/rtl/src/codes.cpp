// Encoders and decoders of the package's enumerations.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ostrand/ostrand.h"

namespace ostrand {

namespace {

using ieee::std_ulogic;

// The value of a code written as '0' and '1' characters, leftmost most significant.
consteval std::uint32_t code(std::string_view bits) {
  std::uint32_t v = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') throw "a code holds only '0' and '1'";
    v = (v << 1) | (c == '1' ? 1u : 0u);
  }
  return v;
}

// The 4-bit codes of the literals that an encoder lists, by position. A literal past the end
// of its table is the type's catch-all and encodes as "0000".
constexpr std::array<std::uint32_t, 6> instruction_type_codes = {
    code("0001"), code("0010"), code("0011"), code("0100"), code("0101"), code("0110")};
constexpr std::array<std::uint32_t, 5> instruction_group_codes = {
    code("0001"), code("0010"), code("0011"), code("0100"), code("0101")};
constexpr std::array<std::uint32_t, 10> alu_operation_codes = {
    code("0001"), code("0010"), code("0011"), code("0100"), code("0101"),
    code("0110"), code("0111"), code("1000"), code("1001"), code("1010")};
constexpr std::array<std::uint32_t, 3> register_file_source_codes = {code("0001"), code("0010"),
                                                                     code("0011")};
constexpr std::array<std::uint32_t, 5> size_type_codes = {code("0001"), code("0010"), code("0011"),
                                                          code("0100"), code("0101")};
constexpr std::array<std::uint32_t, 6> riscvstate_type_codes = {
    code("0000"), code("0001"), code("0010"), code("0011"), code("0100"), code("0101")};

// funct7, funct3, opcode of each operation, joined into one 17-bit code.
consteval std::uint32_t op(std::string_view funct7, std::string_view funct3,
                           std::string_view opcode) {
  if (funct7.size() != 7 || funct3.size() != 3 || opcode.size() != 7) throw "bad field width";
  return (code(funct7) << 10) | (code(funct3) << 7) | code(opcode);
}

constexpr std::array<std::uint32_t, 37> op_code_codes = {
    op("0000000", "000", "0110111"), // lui_op
    op("0000000", "000", "0010111"), // auipc_op
    op("0000000", "000", "1101111"), // jal_op
    op("0000000", "000", "1100111"), // jalr_op
    op("0000000", "000", "1100011"), // beq_op
    op("0000000", "001", "1100011"), // bne_op
    op("0000000", "100", "1100011"), // blt_op
    op("0000000", "101", "1100011"), // bge_op
    op("0000000", "110", "1100011"), // bltu_op
    op("0000000", "111", "1100011"), // bgeu_op
    op("0000000", "000", "0000011"), // lb_op
    op("0000000", "001", "0000011"), // lh_op
    op("0000000", "010", "0000011"), // lw_op
    op("0000000", "100", "0000011"), // lbu_op
    op("0000000", "101", "0000011"), // lhu_op
    op("0000000", "000", "0100011"), // sb_op
    op("0000000", "001", "0100011"), // sh_op
    op("0000000", "010", "0100011"), // sw_op
    op("0000000", "000", "0010011"), // addi_op
    op("0000000", "010", "0010011"), // slti_op
    op("0000000", "011", "0010011"), // sltiu_op
    op("0000000", "100", "0010011"), // xori_op
    op("0000000", "110", "0010011"), // ori_op
    op("0000000", "111", "0010011"), // andi_op
    op("0000000", "001", "0010011"), // slli_op
    op("0000000", "101", "0010011"), // srli_op
    op("0100000", "101", "0010011"), // srai_op
    op("0000000", "000", "0110011"), // add_op
    op("0100000", "000", "0110011"), // sub_op
    op("0000000", "001", "0110011"), // sll_op
    op("0000000", "010", "0110011"), // slt_op
    op("0000000", "011", "0110011"), // sltu_op
    op("0000000", "100", "0110011"), // xor_op
    op("0000000", "101", "0110011"), // srl_op
    op("0100000", "101", "0110011"), // sra_op
    op("0000000", "110", "0110011"), // or_op
    op("0000000", "111", "0110011"), // and_op
};

constexpr std::size_t short_code_length = 4;
constexpr std::size_t op_code_length = 17;

// A fresh vector of length elements, index range 0 to length - 1, element 0 the most
// significant bit of value.
ieee::std_logic_vector encode(std::uint32_t value, std::size_t length) {
  ieee::std_logic_vector v(ieee::index_range::to(0, static_cast<std::int32_t>(length) - 1),
                           std_ulogic::zero);
  for (std::size_t p = 0; p < length; ++p) {
    if ((value >> (length - 1 - p)) & 1u) v.pos(p) = std_ulogic::one;
  }
  return v;
}

template <typename E, std::size_t N>
ieee::std_logic_vector encode(E literal, const std::array<std::uint32_t, N>& codes) {
  const auto position = static_cast<std::size_t>(literal);
  return encode(position < N ? codes[position] : 0u, short_code_length);
}

// The value of v read with its leftmost element most significant, when v has exactly length
// elements and each is '0' or '1'. Any other element can match no code, so it ends the search.
bool exact_value(ieee::slv_view v, std::size_t length, std::uint32_t& value) {
  if (v.size() != length) return false;
  value = 0;
  for (std::size_t p = 0; p < length; ++p) {
    const std_ulogic e = v.pos(p);
    if (e != std_ulogic::zero && e != std_ulogic::one) return false;
    value = (value << 1) | (e == std_ulogic::one ? 1u : 0u);
  }
  return true;
}

template <typename E, std::size_t N>
E decode(ieee::slv_view arg, std::size_t length, const std::array<std::uint32_t, N>& codes,
         E fallback) {
  std::uint32_t value;
  if (!exact_value(arg, length, value)) return fallback;
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == value) return static_cast<E>(i);
  }
  return fallback;
}

} // namespace

ieee::std_logic_vector to_slv(instruction_type enum_val) {
  return encode(enum_val, instruction_type_codes);
}
ieee::std_logic_vector to_slv(instruction_group enum_val) {
  return encode(enum_val, instruction_group_codes);
}
ieee::std_logic_vector to_slv(alu_operation enum_val) {
  return encode(enum_val, alu_operation_codes);
}
ieee::std_logic_vector to_slv(register_file_source enum_val) {
  return encode(enum_val, register_file_source_codes);
}
ieee::std_logic_vector to_slv(size_type enum_val) {
  return encode(enum_val, size_type_codes);
}
ieee::std_logic_vector to_slv(riscvstate_type enum_val) {
  return encode(enum_val, riscvstate_type_codes);
}
ieee::std_logic_vector to_slv(op_code enum_val) {
  return encode(op_code_codes[static_cast<std::size_t>(enum_val)], op_code_length);
}

instruction_type to_instruction_type(ieee::slv_view arg) {
  return decode(arg, short_code_length, instruction_type_codes, instruction_type::unknown_type);
}
instruction_group to_instruction_group(ieee::slv_view arg) {
  return decode(arg, short_code_length, instruction_group_codes, instruction_group::unknown);
}
alu_operation to_alu_operation(ieee::slv_view arg) {
  return decode(arg, short_code_length, alu_operation_codes, alu_operation::unknown);
}
register_file_source to_register_file_source(ieee::slv_view arg) {
  return decode(arg, short_code_length, register_file_source_codes, register_file_source::unknown);
}
size_type to_size(ieee::slv_view arg) {
  return decode(arg, short_code_length, size_type_codes, size_type::unknown);
}
riscvstate_type to_state(ieee::slv_view arg) {
  return decode(arg, short_code_length, riscvstate_type_codes, riscvstate_type::reset);
}
op_code to_opcode(ieee::slv_view slv) {
  return decode(slv, op_code_length, op_code_codes, op_code::add_op);
}

} // namespace ostrand
