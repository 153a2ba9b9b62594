// Unsigned arithmetic on logic vectors: the subset of IEEE numeric_std that the design uses.
#pragma once

#include <cstdint>

#include "ieee/std_logic_1164.h"
#include "kernel/source_location.h"

namespace ieee {

// A natural number as the arithmetic takes it: 0 to 2**31 - 1. A negative value is a fatal
// bound-check failure at the caller's statement.
using natural = std::int32_t;

// Every operand is read as an unsigned number by position: the leftmost element is the most
// significant, whatever the vector's index range. 'L' reads as '0' and 'H' as '1'; an operand
// holding 'U', 'X', 'Z', 'W' or '-' makes the result all 'X', without any message. Results
// have descending index ranges (length - 1 downto 0); an empty operand gives an empty result.

// l * to_unsigned(r, l.size()): 2 * l.size() elements.
std_logic_vector multiply(slv_view l, natural r,
                          kernel::source_location loc = kernel::source_location::current());

// l + to_unsigned(r, l.size()): l.size() elements; the carry is dropped.
std_logic_vector add(slv_view l, natural r,
                     kernel::source_location loc = kernel::source_location::current());

// l + r, both resized to the longer length: that many elements; the carry is dropped.
std_logic_vector add(slv_view l, slv_view r);

// l mod r: l.size() elements. The divisor is converted to the larger of l.size() and the bits
// that r needs, so it is never truncated. A zero divisor is reported with severity error and
// gives all 'X'.
std_logic_vector modulo(slv_view l, natural r,
                        kernel::source_location loc = kernel::source_location::current());

// arg as an unsigned vector of length elements, its low-order bits kept. When bits are lost
// the warning "NUMERIC_STD.TO_UNSIGNED: vector truncated" is reported and the run goes on.
// length 0 gives an empty vector, without a warning.
std_logic_vector to_unsigned(natural arg, std::size_t length,
                             kernel::source_location loc = kernel::source_location::current());

// The value of arg. An empty vector gives 0 with the warning "NUMERIC_STD.TO_INTEGER: null
// detected, returning 0"; a metavalue gives 0 with the warning "NUMERIC_STD.TO_INTEGER:
// metavalue detected, returning 0". A value above 2**31 - 1 is a fatal bound-check failure.
natural to_integer(slv_view arg, kernel::source_location loc = kernel::source_location::current());

// Once-only elaboration of the package: line-oriented text I/O, IEEE 1164, then itself.
void numeric_std_elaborate();

} // namespace ieee
