// What the test-vector reader reads of a text file beyond its general reads: the unread bytes
// of the buffer as one eight-byte word, and the take of a short line found in it. Shared by
// the kernel and the reader only; not installed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernel/textio.h"

namespace kernel {

// The place of the first LF or CR among the eight bytes of word in memory order; 8 when
// there is none. text_file's general read scans its buffer with it too.
inline std::size_t first_line_end(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t lf = word ^ (ones * '\n');
    const std::uint64_t cr = word ^ (ones * '\r');
    // Exact for the lowest byte flagged, which is all that is used.
    const std::uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
    return static_cast<std::size_t>(std::countr_zero(found)) / 8;
  } else {
    char bytes[8];
    std::memcpy(bytes, &word, sizeof bytes);
    std::size_t at = 0;
    while (at < 8 && bytes[at] != '\n' && bytes[at] != '\r') ++at;
    return at;
  }
}

// A short line is one of at most 7 characters ended by a LF, with at least one more byte after
// it in the buffer. Taking one leaves the file and the line as read_line would: the line
// borrows the same characters and the file stands at the same place. LineScan's
// TheShortLineFastPathAgreesWithASplitterAcrossBufferLoads and
// TheShortLineFastPathLeavesEveryOtherLineToReadLine read files both ways and compare.
class text_file_scan {
public:
  // The eight bytes from the next unread one, in memory order, when at least nine are in the
  // buffer; false otherwise (a closed file's buffer is empty).
  static bool peek_word(const text_file& f, std::uint64_t& word) {
    if (f.end_ - f.begin_ < 9) return false;
    std::memcpy(&word, f.buffer_ + f.begin_, sizeof word);
    return true;
  }
  // After peek_word has shown a line of length characters (at most 7) ended by a LF: takes it.
  static void take_short_line(text_file& f, line& l, std::size_t length) {
    l.borrow(f.buffer_ + f.begin_, length);
    f.begin_ += length + 1;
  }
  // Takes the next line when it is short, word then holding the line, its LF and what
  // follows; false, and nothing taken, for any other line.
  static bool read_short_line(text_file& f, line& l, std::uint64_t& word) {
    if (!peek_word(f, word)) return false;
    const std::size_t length = first_line_end(word);
    // None in the first eight bytes, or a CR, which may be half of a CR LF.
    if (length == 8 || f.buffer_[f.begin_ + length] != '\n') return false;
    take_short_line(f, l, length);
    return true;
  }
};

} // namespace kernel
