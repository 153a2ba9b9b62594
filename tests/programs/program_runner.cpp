/*
 * Keeps a fixed table of the five bench programs, each with the absolute vector path it reads, and
 * finds entries by name. run writes the vector text to a temporary file and hands it to
 * run_special. run_special starts the sandbox launcher so that file appears at the program's fixed
 * path. portable replaces the binary's path in output, and expect_golden compares text with golden
 * files or rewrites them.
 */
#include "program_runner.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

namespace programs {

const std::vector<program>& all_programs() {
  static const std::vector<program> list = {
      {"pelmora", PELMORA_PATH,
       "/code/vlsi/riscv/digital_logic/gates/not/sim/data/not_gate_vectors.txt"},
      {"sulvane", SULVANE_PATH,
       "/code/vlsi/riscv/digital_logic/gates/xnor/sim/data/xnor_gate_vectors.txt"},
      {"tavisk", TAVISK_PATH,
       "/code/vlsi/riscv/digital_logic/gates/or/sim/data/or_gate_vectors.txt"},
      {"quenlow", QUENLOW_PATH,
       "/code/vlsi/riscv/digital_logic/gates/nor/sim/data/nor_gate_vectors.txt"},
      {"dromely", DROMELY_PATH,
       "/code/vlsi/riscv/digital_logic/gates/nand/sim/data/nand_gate_vectors.txt"},
  };
  return list;
}

const program& find(const std::string& name) {
  for (const auto& p : all_programs()) {
    if (p.name == name) return p;
  }
  // An unknown name throws instead of falling back to some program, so a misspelled name fails the
  // test that uses it.
  throw std::runtime_error("no program " + name);
}

test_support::child_result run_special(const program& p, const std::string& source,
                                       const std::vector<std::string>& args) {
  // The launcher's arguments come in order: the fixed path the program opens, the file or special
  // source to place there, the program, and then its own arguments.
  std::vector<std::string> argv = {SANDBOX_RUN, p.vector_path, source, p.binary};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::run_child(argv);
}

test_support::child_result run(const program& p, const std::string& vectors,
                               const std::vector<std::string>& args) {
  const std::string file = test_support::write_temp_file(vectors);
  auto r = run_special(p, file, args);
  // The temporary files are removed once the child has finished and before the result is returned.
  test_support::remove_temp_files();
  return r;
}

std::string portable(const program& p, const std::string& out) {
  std::string s = out;
  // Each occurrence is replaced, since an error line may name the program more than once.
  for (std::size_t at = 0; (at = s.find(p.binary, at)) != std::string::npos;) {
    s.replace(at, p.binary.size(), "<program>");
  }
  return s;
}

void expect_golden(const std::string& name, const std::string& text) {
  const std::string path = std::string(GOLDEN_DIR) + "/" + name + ".out";
  const char* regenerate = std::getenv("REGENERATE_GOLDEN");
  // Only the exact value "1" rewrites the file; any other value, or none, compares against it.
  // Both sides use binary streams, so line ends are compared byte for byte.
  if (regenerate != nullptr && std::string(regenerate) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // ASSERT_TRUE returns from this void function on failure, so a missing file skips the
  // comparison.
  ASSERT_TRUE(in.good()) << "missing expected file " << path
                         << " (run with REGENERATE_GOLDEN=1 to write it)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << "output differs from " << path;
}

} // namespace programs
