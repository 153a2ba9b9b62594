// Calls of the installed headers' inline code with arguments that the compiler sees, so that
// at -O2 its flow analysis (array bounds, string operations) runs over them.
#include <string>
#include <string_view>

#include "kernel/output.h"
#include "ostrand/ostrand.h"

// A line longer than the standard output's buffer, of a length known where it is printed.
void print_a_line_longer_than_the_buffer() {
  ostrand::print(std::string(70000, 'x'));
}

// A line of exactly the buffer's size, which with its line feed does not fit.
void print_a_line_of_the_buffers_size() {
  ostrand::print(std::string(kernel::output_stream::capacity, 'x'));
}

// Lines of known lengths, one after the other, through the kernel's stream.
void write_lines_of_known_lengths() {
  static const char text[100000] = {};
  kernel::standard_output().write_line(std::string_view(text, 65534));
  kernel::standard_output().write_line(std::string_view(text, sizeof text));
  ostrand::print("a short line");
}
