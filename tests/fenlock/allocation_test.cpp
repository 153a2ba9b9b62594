// Steady-state reading does not allocate: the reader reuses its line, fields use a fixed
// buffer, and the decodings need no temporary.
#include <gtest/gtest.h>

#include <string>

#include "counting_new.h"
#include "fenlock/fenlock.h"
#include "ieee/std_logic_textio.h"
#include "test_support.h"

namespace {

// The two alternating line shapes bring CR LF ends, a leading tab, blank and comment lines,
// trailing comments and hexadecimal fields, so 2000 data lines go through most of the reader's
// paths.
TEST(FileReaderAllocation, ReadingLinesAndFieldsDoesNotAllocate) {
  test_support::fresh_kernel fk;
  std::string text = "# header\n";
  const int lines = 2000;
  for (int i = 0; i < lines; ++i) {
    text += (i % 2 == 0 ? "1 0 0xA5 10ZW  # note\r\n" : "\t0 1 0x5a WZ01\n\n  # c\n");
  }
  const std::string path = test_support::write_temp_file(text);
  // The reader lives in the fresh kernel's simulator and opens the temporary file below.
  auto* reader = fk.sim().construct_zeroed<fenlock::file_reader_t>();
  ieee::std_logic_vector a(ieee::index_range::to(0, 0));
  ieee::std_logic_vector b(ieee::index_range::to(0, 0));
  // c takes the two-digit hexadecimal field as eight elements; a, b and d take one, one and four
  // characters.
  ieee::std_logic_vector c(ieee::index_range::downto(7, 0));
  ieee::std_logic_vector d(ieee::index_range::to(0, 3));
  reader->open_file(path);
  bool valid = false;
  auto read_one = [&] {
    reader->next_line(valid);
    if (!valid) return false;
    reader->get_field(a);
    reader->get_field(b);
    reader->get_field(c);
    reader->get_field(d);
    return true;
  };
  // Reading the first line outside the count keeps its one-time allocations out of the check.
  ASSERT_TRUE(read_one()); // the first line sizes the line storage
  int read = 1;
  const std::size_t before = test_support::allocation_count();
  while (read_one()) ++read;
  EXPECT_EQ(test_support::allocation_count() - before, 0u);
  EXPECT_EQ(read, lines);
  // The last data line comes from i = 1999, an odd i, so c holds 0x5a as bits and d holds WZ01.
  EXPECT_EQ(ieee::to_string(c), "01011010"); // the last line's fields were decoded
  EXPECT_EQ(ieee::to_string(d), "WZ01");
  reader->close_file();
  test_support::remove_temp_files();
}

TEST(FileReaderAllocation, WideDecodingDoesNotAllocate) {
  test_support::fresh_kernel fk;
  kernel::line l;
  // 1024 hexadecimal F digits give 4096 ones, the same as the binary line, so v ends all '1'
  // whichever read wrote it last.
  l.assign(std::string(4096, '1'));
  kernel::line h;
  h.assign(std::string(1024, 'F'));
  ieee::std_logic_vector v(ieee::index_range::to(0, 4095));
  // The count starts after both lines are filled, so only the two decodings are measured.
  const std::size_t before = test_support::allocation_count();
  ieee::read(l, v);
  ieee::hread(h, v);
  EXPECT_EQ(test_support::allocation_count() - before, 0u);
  EXPECT_EQ(ieee::to_string(v), std::string(4096, '1'));
}

} // namespace
