// The seven decoders of ostrand and generate_mem2_index on arbitrary vectors of the nine values.
//
// Input: byte 0 chooses the argument lengths: below 224 the declared ones (4 for the short
// decoders, 17 for to_opcode, 3 and 2 for index and word), otherwise lengths of 0 to 8 from the
// bytes that follow. Then one byte per element (its value modulo 9), and four bytes of offset.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "ostrand/ostrand.h"

namespace {

using ieee::std_ulogic;

// The codes of each type as written in its table, leftmost element first, by position. The
// literal past the end of a table is its type's unknown literal, coded "0000".
constexpr std::string_view instruction_type_table[] = {"0001", "0010", "0011", "0100",
                                                       "0101", "0110", "0000"};
constexpr std::string_view instruction_group_table[] = {"0001", "0010", "0011",
                                                        "0100", "0101", "0000"};
constexpr std::string_view alu_operation_table[] = {"0001", "0010", "0011", "0100", "0101", "0110",
                                                    "0111", "1000", "1001", "1010", "0000"};
constexpr std::string_view register_file_source_table[] = {"0001", "0010", "0011", "0000"};
constexpr std::string_view size_type_table[] = {"0001", "0010", "0011", "0100", "0101", "0000"};
constexpr std::string_view riscvstate_type_table[] = {"0000", "0001", "0010",
                                                      "0011", "0100", "0101"};
constexpr std::string_view op_code_table[] = {
    "00000000000110111", "00000000000010111", "00000000001101111", "00000000001100111",
    "00000000001100011", "00000000011100011", "00000001001100011", "00000001011100011",
    "00000001101100011", "00000001111100011", "00000000000000011", "00000000010000011",
    "00000000100000011", "00000001000000011", "00000001010000011", "00000000000100011",
    "00000000010100011", "00000000100100011", "00000000000010011", "00000000100010011",
    "00000000110010011", "00000001000010011", "00000001100010011", "00000001110010011",
    "00000000010010011", "00000001010010011", "01000001010010011", "00000000000110011",
    "01000000000110011", "00000000010110011", "00000000100110011", "00000000110110011",
    "00000001000110011", "00000001010110011", "01000001010110011", "00000001100110011",
    "00000001110110011"};

// Checks one decoder: its result is a literal of the type, and encoding it gives back the
// argument exactly when the argument is one of the table's codes.
template <typename E, std::size_t N, typename Decode>
void check_decoder(std::string_view name, const std::string_view (&table)[N], Decode decode,
                   const ieee::std_logic_vector& arg) {
  const std::string chars = fuzz::chars_of(arg.view().data(), arg.size());
  const E result = decode(arg.view());
  const auto position = static_cast<std::size_t>(result);
  const auto what = [&] { return std::string(std::string(name) + "(" + chars + ")"); };
  fuzz::check(position < N, [&] { return std::string(what() + ": a literal of the type"); });
  const ieee::std_logic_vector back = ostrand::to_slv(result);
  fuzz::check(
      back.range() == ieee::index_range::to(0, static_cast<std::int32_t>(back.size()) - 1),
      [&] { return std::string(what() + ": the code's index range starts at 0, ascending"); });
  const std::string encoded = fuzz::chars_of(back.view().data(), back.size());
  bool is_code = false;
  for (const auto& c : table) is_code = is_code || c == chars;
  fuzz::check((encoded == chars) == is_code, [&] {
    return std::string(what() + " gives " + std::to_string(position) + ", encoded " + encoded);
  });
  fuzz::check(encoded == table[position],
              [&] { return std::string(what() + ": encoder agrees with the table"); });
}

ieee::std_logic_vector vector_of(const std::uint8_t* bytes, std::size_t n, bool descending) {
  const auto w = static_cast<std::int32_t>(n);
  ieee::std_logic_vector v(descending ? ieee::index_range::downto(w + 2, 3)
                                      : ieee::index_range::to(5, w + 4));
  for (std::size_t i = 0; i < n; ++i) v.pos(i) = static_cast<std_ulogic>(bytes[i] % 9);
  return v;
}

// The unsigned value of v with 'L' as 0 and 'H' as 1, or -1 when it holds a metavalue.
std::int64_t unsigned_value(const ieee::std_logic_vector& v) {
  std::int64_t r = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = fuzz::logic_chars[static_cast<std::size_t>(v.pos(i))];
    if (c == '1' || c == 'H') {
      r = 2 * r + 1;
    } else if (c == '0' || c == 'L') {
      r = 2 * r;
    } else {
      return -1;
    }
  }
  return r;
}

void check_mem2_index(const ieee::std_logic_vector& index, const ieee::std_logic_vector& word,
                      std::int32_t offset, bool declared_lengths, fuzz::output_sink& sink) {
  const auto what = [&] {
    return std::string("generate_mem2_index(" + fuzz::chars_of(index.view().data(), index.size()) +
                       ", " + fuzz::chars_of(word.view().data(), word.size()) + ", " +
                       std::to_string(offset) + ")");
  };
  std::int32_t result = -1;
  try {
    result = ostrand::generate_mem2_index(index.view(), word.view(), offset);
  } catch (const kernel::fatal_error& e) {
    // A negative offset is the one fatal error, whatever index and word hold.
    fuzz::check(offset < 0,
                [&] { return std::string(what() + ": unexpected fatal error " + e.what()); });
    fuzz::check(std::string(e.what()) ==
                    "bound check failure at /code/vlsi/riscv/riscv_core/ostrand/rtl/ostrand:664",
                [&] { return std::string(what() + ": message " + e.what()); });
    const std::string out = sink.take();
    // With the declared lengths nothing comes before it; with others, multiply's conversion of
    // 4 may already have warned.
    fuzz::check(!declared_lengths || out.empty(),
                [&] { return what() + ": nothing reported before the fatal error"; });
    return;
  }
  fuzz::check(offset >= 0,
              [&] { return std::string(what() + ": a negative offset must be fatal"); });
  const std::string out = fuzz::without_locations(sink.take());
  if (!declared_lengths) return; // outside the contract only memory safety is checked
  const std::int64_t i = unsigned_value(index);
  const std::int64_t w = unsigned_value(word);
  std::string expected_out;
  if (offset > 3)
    expected_out += "@0ms:(assertion warning): NUMERIC_STD.TO_UNSIGNED: vector truncated\n";
  std::int64_t expected = 0;
  if (i < 0 || w < 0) {
    expected_out += "@0ms:(assertion warning): NUMERIC_STD.TO_INTEGER: metavalue detected, "
                    "returning 0\n";
  } else {
    expected = 4 * i + (w + offset) % 4;
  }
  fuzz::check(result == expected, [&] {
    return std::string(what() + " = " + std::to_string(result) + ", expected " +
                       std::to_string(expected));
  });
  fuzz::check(result >= 0 && result <= 31,
              [&] { return std::string(what() + ": result within 0 to 31"); });
  fuzz::check(out == expected_out,
              [&] { return std::string(what() + ": reports \"" + out + "\""); });
}

fuzz::output_sink& sink() {
  static fuzz::output_sink s;
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> in(data, data + size);
  // Short inputs read as zeros; 64 bytes cover the longest layout.
  in.resize(std::max<std::size_t>(size, 64), 0);
  std::size_t at = 0;
  const bool declared = in[at++] < 224;
  const auto length = [&](std::size_t declared_length) {
    return declared ? declared_length : static_cast<std::size_t>(in[at++] % 9);
  };
  const std::size_t short_length = length(4), op_length = declared ? 17 : length(0) * 3;
  const std::size_t index_length = length(3), word_length = length(2);
  const bool descending = (in[at++] & 1) != 0;
  sink().take();

  const auto take = [&](std::size_t n) {
    ieee::std_logic_vector v = vector_of(&in[at], n, descending);
    at += n;
    return v;
  };
  const ieee::std_logic_vector code = take(short_length);
  const ieee::std_logic_vector op = take(op_length);
  const ieee::std_logic_vector index = take(index_length);
  const ieee::std_logic_vector word = take(word_length);
  std::int32_t offset;
  std::memcpy(&offset, &in[at], sizeof offset);

  using namespace ostrand;
  check_decoder<instruction_type>("to_instruction_type", instruction_type_table,
                                  to_instruction_type, code);
  check_decoder<instruction_group>("to_instruction_group", instruction_group_table,
                                   to_instruction_group, code);
  check_decoder<alu_operation>("to_alu_operation", alu_operation_table, to_alu_operation, code);
  check_decoder<register_file_source>("to_register_file_source", register_file_source_table,
                                      to_register_file_source, code);
  check_decoder<size_type>("to_size", size_type_table, to_size, code);
  check_decoder<riscvstate_type>("to_state", riscvstate_type_table, to_state, code);
  check_decoder<op_code>("to_opcode", op_code_table, to_opcode, op);
  fuzz::check(sink().take().empty(), [&] { return std::string("decoders print nothing"); });
  check_mem2_index(index, word, offset, declared, sink());
  return 0;
}
