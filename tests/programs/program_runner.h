// Runs the built test bench programs in their sandbox and compares their output with the
// expected files.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "test_support.h"

namespace programs {

struct program {
  std::string name;        // pelmora, sulvane, ...
  std::string binary;      // path of the built program
  std::string vector_path; // the fixed absolute path it reads
};

const std::vector<program>& all_programs();
const program& find(const std::string& name);

// A fixture whose tests run programs in the sandbox: each is skipped, with the reason, where the
// sandbox cannot start.
template <class Base = ::testing::Test> class sandboxed : public Base {
protected:
  void SetUp() override { SKIP_WITHOUT_SANDBOX(SANDBOX_RUN); }
};

// Runs p with vectors (a file's contents) at its fixed path; source may instead be one of
// the sandbox's special sources ("-none", "-dir", "-dangling", "-unreadable").
test_support::child_result run(const program& p, const std::string& vectors,
                               const std::vector<std::string>& args = {});
test_support::child_result run_special(const program& p, const std::string& source,
                                       const std::vector<std::string>& args = {});

// The output with the program's path replaced by "<program>", so expected files do not
// depend on where the build lies.
std::string portable(const program& p, const std::string& out);

// Compares text with the expected file golden/NAME.out; with REGENERATE_GOLDEN=1 in the
// environment, writes the file instead (for review before committing).
void expect_golden(const std::string& name, const std::string& text);

} // namespace programs
