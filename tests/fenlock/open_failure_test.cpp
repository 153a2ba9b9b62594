// A file that cannot be opened ends the program: exact lines on standard output, status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "test_support.h"

namespace {

const std::string probe = FENLOCK_OPEN_PROBE;

test_support::child_result run_probe(const std::string& path) {
  return test_support::run_child({probe}, {"FENLOCK_PROBE_PATH=" + path});
}

TEST(FileReaderOpenFailure, EndsTheRunWithTheKernelsLines) {
  char dir_template[] = "/tmp/fenlock-dir-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::vector<std::string> paths = {
      "/nonexistent/fenlock/vectors.txt",
      dir + "/missing file.txt", // the path is quoted as given, blank included
      dir,                       // a directory is not a file that can be read
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const auto r = run_probe(path);
    EXPECT_EQ(r.out, "opening " + path + "\n" +                                  //
                         probe + ":error: cannot open file \"" + path + "\"\n" + //
                         "in process .open_probe(sim).P0\n" +                    //
                         probe + ":error: simulation failed\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.signal, 0);
  }
  ::rmdir(dir.c_str());
}

TEST(FileReaderOpenFailure, AFileThatOpensRunsToTheEnd) {
  const std::string path = test_support::write_temp_file("# vectors\n\n  1 0 1\n");
  const auto r = run_probe(path);
  test_support::remove_temp_files();
  EXPECT_EQ(r.out, "opening " + path + "\n1 0 1\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
}

} // namespace
