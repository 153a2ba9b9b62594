// IEEE 1164 text decoding of logic vectors: READ and HREAD, the forms without a success flag.
#pragma once

#include <string_view>

#include "ieee/std_logic_1164.h"
#include "kernel/textio.h"

namespace ieee {

// READ: logic-value characters into value, filled from its leftmost element.
// Leading spaces, no-break spaces (byte 160) and tabs are taken off first. Each element takes
// one upper-case logic-value character; a single '_' between two of them is skipped. Reading
// stops as soon as every element is filled, without looking further. On an error (the text
// ends early, '_' first, "__", any other character) one report line of severity error is
// printed and value is all 'U'. A zero-element value reads nothing after the leading space.
// The characters read are taken off the front of the line.
void read(kernel::line& l, slv_ref value);

// HREAD: hexadecimal digits into value. For N elements exactly (N + 3) / 4 digits are read,
// each giving four elements, most significant first ('0'-'9', 'A'-'F', 'a'-'f'; 'X' and 'Z'
// give four 'X' or 'Z'); value takes the last N of them, and any '1' among the high bits that
// do not fit is the "Vector truncated" error. Leading space, the '_' rule and the errors are
// those of READ; a character that is not a digit is an assertion rather than a report. After
// any error value is all 'U'.
void hread(kernel::line& l, slv_ref value);

// The same decodings over a view of characters: what they read is dropped from the front of
// text. Callers that hold the characters already (a field buffer) decode without a line.
void read(std::string_view& text, slv_ref value);
void hread(std::string_view& text, slv_ref value);

} // namespace ieee
