// A test-vector file that opens but cannot be read: the run must stop with a fatal error, never
// end normally on the part it read.
#include <gtest/gtest.h>

#include <string>

#include "hostile_support.h"
#include "kernel/messages.h"
#include "kernel/textio.h"

namespace {

// /proc/self/mem opens for reading, and reading its first page fails: nothing is mapped there.
TEST(TextFile, FailedReadIsFatalNotTheFilesEnd) {
  kernel::text_file f;
  f.open("/proc/self/mem");
  try {
    (void)f.at_end();
    FAIL() << "a failed read passed for the end of the file";
  } catch (const kernel::fatal_error& e) {
    EXPECT_STREQ(e.what(), "cannot read file \"/proc/self/mem\"");
    EXPECT_TRUE(e.names_process());
  }
}

class ReadFailure : public programs::sandboxed<::testing::TestWithParam<const char*>> {};

TEST_P(ReadFailure, StopsAfterTheBannerWithTheKernelsFatalError) {
  const auto& p = programs::find(GetParam());
  const auto r = hostile::run_program(p, "-read-error");
  EXPECT_EQ(programs::portable(p, r.out),
            "\n\n     TESTBENCH: " + p.name + "\n     --------------------------------------\n\n" +
                "<program>:error: cannot read file \"" + p.vector_path + "\"\nin process ." +
                p.name + "(sim).P0\n<program>:error: simulation failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, ReadFailure,
                         ::testing::Values("pelmora", "sulvane", "tavisk", "quenlow", "dromely"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
