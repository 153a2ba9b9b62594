// The 4-bit encoders and their decoders: round trips, every pattern, metavalues, ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ieee/std_logic_1164.h"
#include "ostrand/ostrand.h"

namespace {

using ieee::index_range;
using ieee::operator""_sl;
using ieee::std_logic_vector;

// Builds a vector over the given range. It throws when from_string rejects the characters, so a
// mistyped test vector fails loudly instead of testing something else.
std_logic_vector vec(const std::string& chars, index_range range) {
  auto v = std_logic_vector::from_string(chars, range);
  if (!v) throw std::invalid_argument("bad test vector " + chars);
  return *v;
}
// Range from size - 1 down to 0; an empty string gives -1 downto 0, a null range.
std_logic_vector downto(const std::string& chars) {
  return vec(chars, index_range::downto(static_cast<std::int32_t>(chars.size()) - 1, 0));
}

// One enumeration with a 4-bit code: the expected code of each literal by position, written
// from the type's definition, and the package's conversions reached by position.
struct code_table {
  std::string name;
  // Position p holds the code of the literal at position p, written leftmost element first.
  std::vector<std::string> codes; // by position, leftmost element first
  // In every table the fallback is the position whose code is "0000".
  std::size_t fallback;           // the decoder's default, by position
  std_logic_vector (*encode)(std::size_t position);
  std::size_t (*decode)(ieee::slv_view arg);
};

// Casts the position straight to E, so a table's positions must be E's underlying values.
template <typename E> std_logic_vector encode_as(std::size_t position) {
  return ostrand::to_slv(static_cast<E>(position));
}
// Turns the decoder's literal back into a position, so every table can be checked with plain
// numbers.
template <typename E, E (*Decoder)(ieee::slv_view)> std::size_t decode_as(ieee::slv_view arg) {
  return static_cast<std::size_t>(Decoder(arg));
}

using namespace ostrand;

// Each type puts "0000" on its last literal, except riscvstate_type, which puts it on its first.
const std::vector<code_table> tables = {
    {"instruction_type",
     {"0001", "0010", "0011", "0100", "0101", "0110", "0000"},
     6,
     &encode_as<instruction_type>,
     &decode_as<instruction_type, &to_instruction_type>},
    {"instruction_group",
     {"0001", "0010", "0011", "0100", "0101", "0000"},
     5,
     &encode_as<instruction_group>,
     &decode_as<instruction_group, &to_instruction_group>},
    {"alu_operation",
     {"0001", "0010", "0011", "0100", "0101", "0110", "0111", "1000", "1001", "1010", "0000"},
     10,
     &encode_as<alu_operation>,
     &decode_as<alu_operation, &to_alu_operation>},
    {"register_file_source",
     {"0001", "0010", "0011", "0000"},
     3,
     &encode_as<register_file_source>,
     &decode_as<register_file_source, &to_register_file_source>},
    {"size_type",
     {"0001", "0010", "0011", "0100", "0101", "0000"},
     5,
     &encode_as<size_type>,
     &decode_as<size_type, &to_size>},
    {"riscvstate_type",
     {"0000", "0001", "0010", "0011", "0100", "0101"},
     0,
     &encode_as<riscvstate_type>,
     &decode_as<riscvstate_type, &to_state>},
};

class ShortCodes : public testing::TestWithParam<code_table> {};

TEST_P(ShortCodes, EveryLiteralEncodesToItsCodeAndDecodesBack) {
  const code_table& t = GetParam();
  for (std::size_t p = 0; p < t.codes.size(); ++p) {
    SCOPED_TRACE("position " + std::to_string(p));
    const std_logic_vector code = t.encode(p);
    EXPECT_EQ(ieee::to_string(code), t.codes[p]);
    // Every encoder returns an ascending 0 to 3 vector.
    EXPECT_EQ(code.range(), index_range::to(0, 3));
    EXPECT_EQ(t.decode(code), p);
  }
}

TEST_P(ShortCodes, EveryBinaryPatternDecodesToItsLiteralOrTheDefault) {
  const code_table& t = GetParam();
  // Builds all 16 patterns leftmost bit first, so value 5 gives "0101". The expected result stays
  // the fallback unless some code equals the pattern.
  for (int value = 0; value < 16; ++value) {
    std::string pattern;
    for (int bit = 3; bit >= 0; --bit) pattern += ((value >> bit) & 1) ? '1' : '0';
    SCOPED_TRACE(pattern);
    std::size_t expected = t.fallback;
    for (std::size_t p = 0; p < t.codes.size(); ++p) {
      if (t.codes[p] == pattern) expected = p;
    }
    EXPECT_EQ(t.decode(downto(pattern)), expected);
  }
}

// Each code gets one element replaced by each non-binary value. Even L and H, which other helpers
// read as 0 and 1, must give the default here.
TEST_P(ShortCodes, AnyElementOtherThanZeroOrOneGivesTheDefault) {
  const code_table& t = GetParam();
  for (const std::string& code : t.codes) {
    for (std::size_t at = 0; at < 4; ++at) {
      for (char meta : std::string("UXZWLH-")) {
        std::string pattern = code;
        pattern[at] = meta;
        SCOPED_TRACE(pattern);
        EXPECT_EQ(t.decode(downto(pattern)), t.fallback);
      }
    }
  }
  EXPECT_EQ(t.decode(downto("XXXX")), t.fallback);
}

// Decoding reads elements by position from the left. With downto(7, 4) the leftmost character sits
// at index 7 and is still read first.
TEST_P(ShortCodes, ArgumentIsTakenByPositionWhateverItsRange) {
  const code_table& t = GetParam();
  for (std::size_t p = 0; p < t.codes.size(); ++p) {
    SCOPED_TRACE("position " + std::to_string(p));
    for (const index_range r : {index_range::downto(7, 4), index_range::to(0, 3),
                                index_range::to(-2, 1), index_range::downto(3, 0)}) {
      EXPECT_EQ(t.decode(vec(t.codes[p], r)), p);
    }
  }
}

// Length 0, 3 and 5 are all rejected; the 5-element vectors end in "0001", a real code of every
// type.
TEST_P(ShortCodes, ArgumentOfAnotherLengthGivesTheDefault) {
  const code_table& t = GetParam();
  // "0001" is a real code of every type but is cut or extended here.
  for (const char* chars : {"", "001", "00001", "10001"}) {
    SCOPED_TRACE(chars);
    EXPECT_EQ(t.decode(downto(chars)), t.fallback);
  }
}

// Names each instance by turning snake_case into CamelCase, so "register_file_source" becomes
// "RegisterFileSource". The conversion assumes lowercase letters.
INSTANTIATE_TEST_SUITE_P(Ostrand, ShortCodes, testing::ValuesIn(tables),
                         [](const testing::TestParamInfo<code_table>& info) {
                           std::string name;
                           bool upper = true;
                           for (char c : info.param.name) {
                             if (c == '_') {
                               upper = true;
                             } else {
                               name += upper ? static_cast<char>(c - 'a' + 'A') : c;
                               upper = false;
                             }
                           }
                           return name;
                         });

// i_type's code "0010" lies on 0 to 3, so the single '1' is element 2.
TEST(ShortCodes, ElementsAreNumberedFromTheMostSignificant) {
  const std_logic_vector i = to_slv(instruction_type::i_type);
  EXPECT_EQ(i[0], '0'_sl);
  EXPECT_EQ(i[1], '0'_sl);
  EXPECT_EQ(i[2], '1'_sl);
  EXPECT_EQ(i[3], '0'_sl);
  EXPECT_EQ(to_slv(alu_operation::sra_alu)[0], '1'_sl);
}

// Both types are decoded from any 4-element vector, so one type's code can be read as the other's
// literal.
TEST(ShortCodes, GroupAndSizeShareTheirCodes) {
  EXPECT_EQ(to_size(to_slv(instruction_group::ld_instr)), size_type::b08u_size);
  EXPECT_EQ(to_instruction_group(to_slv(size_type::b32_size)), instruction_group::jal_instr);
}

// Changing one result must not show in another result or in a later call, and the two must not
// share storage.
TEST(ShortCodes, ResultsAreIndependentCopies) {
  std_logic_vector first = to_slv(instruction_type::i_type);
  const std_logic_vector second = to_slv(instruction_type::i_type);
  first[2] = '0'_sl;
  first[0] = 'X'_sl;
  EXPECT_EQ(ieee::to_string(second), "0010");
  EXPECT_EQ(ieee::to_string(to_slv(instruction_type::i_type)), "0010");
  EXPECT_NE(first.view().data(), second.view().data());
}

} // namespace
