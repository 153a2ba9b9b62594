// Operation codes: the 37 RV32I instructions against the base opcode map, and their decoder.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "ieee/std_logic_1164.h"
#include "ostrand/ostrand.h"

namespace {

using ieee::index_range;
using ieee::std_logic_vector;
using ostrand::op_code;
using ieee::operator""_sl;

// The RV32I base instructions in the order of the standard's listing, with the fields that
// identify each: major opcode (bits 6..0), funct3 (bits 14..12) and funct7 (bits 31..25).
// Formats without a field have zeros there; SRAI's funct7 is its fixed upper immediate bits.
enum : std::uint8_t {
  LOAD = 0x03,
  OP_IMM = 0x13,
  AUIPC = 0x17,
  STORE = 0x23,
  OP = 0x33,
  LUI = 0x37,
  BRANCH = 0x63,
  JALR = 0x67,
  JAL = 0x6f,
  // No row uses MISC_MEM or SYSTEM; they appear only in codes that must decode to add_op.
  MISC_MEM = 0x0f,
  SYSTEM = 0x73,
};
// A row's index in rv32i is the op_code value it describes, since the tests cast the index to
// op_code.
struct rv32i_row {
  const char* mnemonic;
  std::uint8_t opcode, funct3, funct7;
};
// The order must match the op_code literals. SRAI/SRLI, SRA/SRL and SUB/ADD share opcode and
// funct3 and differ only by funct7 0x20.
const std::vector<rv32i_row> rv32i = {
    {"LUI", LUI, 0, 0},     {"AUIPC", AUIPC, 0, 0}, {"JAL", JAL, 0, 0},
    {"JALR", JALR, 0, 0},   {"BEQ", BRANCH, 0, 0},  {"BNE", BRANCH, 1, 0},
    {"BLT", BRANCH, 4, 0},  {"BGE", BRANCH, 5, 0},  {"BLTU", BRANCH, 6, 0},
    {"BGEU", BRANCH, 7, 0}, {"LB", LOAD, 0, 0},     {"LH", LOAD, 1, 0},
    {"LW", LOAD, 2, 0},     {"LBU", LOAD, 4, 0},    {"LHU", LOAD, 5, 0},
    {"SB", STORE, 0, 0},    {"SH", STORE, 1, 0},    {"SW", STORE, 2, 0},
    {"ADDI", OP_IMM, 0, 0}, {"SLTI", OP_IMM, 2, 0}, {"SLTIU", OP_IMM, 3, 0},
    {"XORI", OP_IMM, 4, 0}, {"ORI", OP_IMM, 6, 0},  {"ANDI", OP_IMM, 7, 0},
    {"SLLI", OP_IMM, 1, 0}, {"SRLI", OP_IMM, 5, 0}, {"SRAI", OP_IMM, 5, 0x20},
    {"ADD", OP, 0, 0},      {"SUB", OP, 0, 0x20},   {"SLL", OP, 1, 0},
    {"SLT", OP, 2, 0},      {"SLTU", OP, 3, 0},     {"XOR", OP, 4, 0},
    {"SRL", OP, 5, 0},      {"SRA", OP, 5, 0x20},   {"OR", OP, 6, 0},
    {"AND", OP, 7, 0},
};

std::string bits(unsigned value, int width) {
  std::string s;
  for (int b = width - 1; b >= 0; --b) s += ((value >> b) & 1u) ? '1' : '0';
  return s;
}
// funct7, funct3, opcode, each most significant bit first.
std::string code_of(unsigned funct7, unsigned funct3, unsigned opcode) {
  // Gives 17 characters (7 + 3 + 7) in the decoder's leftmost-first order; for example
  // code_of(0x20, 0, OP) is "0100000" "000" "0110011", which is SUB.
  return bits(funct7, 7) + bits(funct3, 3) + bits(opcode, 7);
}
std_logic_vector vec(const std::string& chars, index_range range) {
  // The result of from_string is dereferenced directly, so callers pass only characters it
  // accepts.
  return *std_logic_vector::from_string(chars, range);
}
std_logic_vector downto(const std::string& chars) {
  return vec(chars, index_range::downto(static_cast<std::int32_t>(chars.size()) - 1, 0));
}
std::string lower(std::string s) {
  // The value goes through unsigned char because std::tolower is undefined for negative char
  // values other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(OpCode, LiteralsFollowTheBaseInstructionListing) {
  // The package's children are nop and then the enumerations, with op_code as the fifth
  // enumeration, so it is at index 5. Each literal is the lowercased mnemonic plus "_op", so
  // "SRAI" gives "srai_op".
  const kernel::type_info& info = *ostrand::package_info().children[5];
  ASSERT_EQ(info.name, "op_code");
  ASSERT_EQ(info.literals.size(), rv32i.size());
  for (std::size_t p = 0; p < rv32i.size(); ++p) {
    EXPECT_EQ(info.literals[p], lower(rv32i[p].mnemonic) + "_op");
  }
}

TEST(OpCode, EveryOperationEncodesToItsInstructionFieldsAndDecodesBack) {
  for (std::size_t p = 0; p < rv32i.size(); ++p) {
    const rv32i_row& row = rv32i[p];
    SCOPED_TRACE(row.mnemonic);
    // The encoding has the ascending range 0 to 16, so element 0 is funct7's top bit, and
    // to_string yields exactly code_of's text.
    const std_logic_vector code = ostrand::to_slv(static_cast<op_code>(p));
    EXPECT_EQ(ieee::to_string(code), code_of(row.funct7, row.funct3, row.opcode));
    EXPECT_EQ(code.range(), index_range::to(0, 16));
    EXPECT_EQ(ostrand::to_opcode(code), static_cast<op_code>(p));
    // The decoder's formal is (16 downto 0): the same elements there give the same literal.
    EXPECT_EQ(ostrand::to_opcode(downto(ieee::to_string(code))), static_cast<op_code>(p));
  }
}

// Whatever matches no row falls back to add_op. This covers opcodes outside the listing, funct7
// values the listing does not pair with that funct3, and funct3 values a format does not define.
TEST(OpCode, CodesLeftOutOrWithOtherFieldsDecodeToAdd) {
  const struct {
    const char* what;
    unsigned funct7, funct3, opcode;
  } cases[] = {
      {"all zeros", 0, 0, 0},
      {"FENCE", 0, 0, MISC_MEM},
      {"ECALL and EBREAK", 0, 0, SYSTEM},
      {"ADD with funct7 0000001 (MUL)", 0x01, 0, OP},
      {"ADDI with funct7 0000010", 0x02, 0, OP_IMM},
      {"ADDI with funct7 0100000", 0x20, 0, OP_IMM},
      {"SLLI with funct7 0100000", 0x20, 1, OP_IMM},
      {"XOR with funct7 0100000", 0x20, 4, OP},
      {"branch with funct3 010", 0, 2, BRANCH},
      {"load with funct3 011", 0, 3, LOAD},
      {"store with funct3 011", 0, 3, STORE},
      {"LUI with funct3 001", 0, 1, LUI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ostrand::to_opcode(downto(code_of(c.funct7, c.funct3, c.opcode))), op_code::add_op);
  }
}

TEST(OpCode, FunctSevenTellsTheShiftsAndSubtractionApart) {
  EXPECT_EQ(ostrand::to_opcode(downto("01000000000110011")), op_code::sub_op);
  EXPECT_EQ(ostrand::to_opcode(downto("00000000000110011")), op_code::add_op);
  EXPECT_EQ(ostrand::to_opcode(downto("00000000000010011")), op_code::addi_op);
  EXPECT_EQ(ostrand::to_opcode(downto("01000001010010011")), op_code::srai_op);
  EXPECT_EQ(ostrand::to_opcode(downto("00000001010010011")), op_code::srli_op);
  EXPECT_EQ(ostrand::to_opcode(downto("01000001010110011")), op_code::sra_op);
}

// Each element of every valid code is replaced in turn by each value that is not a strong 0 or 1.
// L and H also give add_op, so here, unlike in to_integer, weak values do not count as bits.
TEST(OpCode, AnyMetavalueGivesAdd) {
  for (std::size_t p = 0; p < rv32i.size(); ++p) {
    const std::string code = ieee::to_string(ostrand::to_slv(static_cast<op_code>(p)));
    for (std::size_t at = 0; at < code.size(); ++at) {
      for (char meta : std::string("UXZWLH-")) {
        std::string pattern = code;
        pattern[at] = meta;
        SCOPED_TRACE(pattern);
        EXPECT_EQ(ostrand::to_opcode(downto(pattern)), op_code::add_op);
      }
    }
  }
}

TEST(OpCode, ArgumentOfAnotherLengthGivesAdd) {
  // SUB's code with one element more or less.
  EXPECT_EQ(ostrand::to_opcode(downto("0100000000110011")), op_code::add_op);
  EXPECT_EQ(ostrand::to_opcode(downto("010000000000110011")), op_code::add_op);
}

TEST(OpCode, ResultsAreIndependentCopies) {
  std_logic_vector first = ostrand::to_slv(op_code::lui_op);
  // In the range 0 to 16, index 0 is the leftmost element. A second call still gives LUI's code
  // (opcode 0x37 = 0110111), so the first call's result shares nothing with it.
  first[0] = '1'_sl;
  EXPECT_EQ(ieee::to_string(ostrand::to_slv(op_code::lui_op)), "00000000000110111");
}

} // namespace
