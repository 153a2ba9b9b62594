// A test-vector path that cannot be opened as a file: the kernel's fatal lines and status 1,
// before anything else is written.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "hostile_support.h"

namespace {

using programs::find;
using programs::portable;

class OpenFailure
    : public programs::sandboxed<::testing::TestWithParam<std::tuple<const char*, const char*>>> {};

TEST_P(OpenFailure, IsTheKernelsFatalErrorWithoutBanner) {
  const auto& [name, source] = GetParam();
  const auto& p = find(name);
  const auto r = hostile::run_program(p, source);
  EXPECT_EQ(portable(p, r.out), "<program>:error: cannot open file \"" + p.vector_path +
                                    "\"\nin process ." + p.name +
                                    "(sim).P0\n<program>:error: simulation failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, OpenFailure,
                         ::testing::Combine(::testing::Values("pelmora", "sulvane", "tavisk",
                                                              "quenlow", "dromely"),
                                            // a directory, a dangling symbolic link, a file that
                                            // only root may read while the program runs as nobody
                                            ::testing::Values("-dir", "-dangling", "-unreadable")),
                         [](const auto& info) {
                           std::string s =
                               std::string(std::get<0>(info.param)) + std::get<1>(info.param);
                           std::erase(s, '-');
                           return s;
                         });

} // namespace
