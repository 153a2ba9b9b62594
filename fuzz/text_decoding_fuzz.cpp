// READ and HREAD on arbitrary lines and widths, against the model of the format rules.
//
// Input: byte 0 gives the number of decodings (0 to 8); each of the next bytes one decoding:
// bit 7 selects HREAD, the rest modulo 71 the width. The remaining bytes are the line, which
// the decodings take from one after the other. Even decodings go through a kernel line, odd
// ones through a view of characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ieee/std_logic_textio.h"
#include "kernel/textio.h"

namespace {

fuzz::output_sink& sink() {
  static fuzz::output_sink s;
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] % 9, size - 1);
  const std::uint8_t* ops = data + 1;
  const std::string text(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);
  sink().take();

  kernel::line line;
  line.assign(text);
  std::string_view view = text;
  std::size_t offset = 0; // characters taken so far, by the model
  for (std::size_t i = 0; i < count; ++i) {
    const bool hex = (ops[i] & 0x80) != 0;
    const std::size_t width = (ops[i] & 0x7f) % 71;
    const bool through_line = i % 2 == 0;
    // Bytes that are no value code, so an element the decoding does not write shows.
    auto elements = std::make_unique<ieee::std_ulogic[]>(width);
    std::memset(elements.get(), 0xaa, width);
    const auto left = static_cast<std::int32_t>(i) * 7 - 20;
    const ieee::slv_ref value(
        elements.get(),
        i % 3 == 0 ? ieee::index_range::to(left, left + static_cast<std::int32_t>(width) - 1)
                   : ieee::index_range::downto(left + static_cast<std::int32_t>(width) - 1, left));
    fuzz::check(value.size() == width,
                [&] { return std::string("test vector has the asked width"); });

    std::string_view rest = through_line ? line.view() : view;
    const fuzz::decoded expected =
        hex ? fuzz::model_hread(rest, width) : fuzz::model_read(rest, width);
    if (through_line) {
      hex ? ieee::hread(line, value) : ieee::read(line, value);
    } else {
      hex ? ieee::hread(view, value) : ieee::read(view, value);
    }
    const std::string got = fuzz::chars_of(elements.get(), width);
    const auto what = [&] {
      return std::string(std::string(hex ? "HREAD" : "READ") + " of width " +
                         std::to_string(width) + " at offset " + std::to_string(offset));
    };
    fuzz::check(got.find('?') == std::string::npos,
                [&] { return std::string(what() + ": every element is a value code"); });
    fuzz::check(got == expected.value, [&] {
      return std::string(what() + ": value " + got + ", expected " + expected.value);
    });
    offset += expected.taken;
    const std::string_view left_over = through_line ? line.view() : view;
    fuzz::check(left_over == std::string_view(text).substr(offset),
                [&] { return std::string(what() + ": takes exactly the characters it read"); });
    // Keep both forms at the same place for the next decoding.
    if (through_line) {
      view = std::string_view(text).substr(offset);
    } else {
      line.assign(std::string_view(text).substr(offset));
    }
    const std::string out = fuzz::without_locations(sink().take());
    fuzz::check(out == expected.report, [&] {
      return std::string(what() + ": reports \"" + out + "\", expected \"" + expected.report +
                         "\"");
    });
  }
  return 0;
}
