// End-to-end tests of the five test bench programs, run as built, each in its own sandbox.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

using programs::expect_golden;
using programs::find;
using programs::portable;
using programs::run;

// Lines come without their '\n'. Text after the last line feed is dropped and reported as a
// failure, so "a\nb" gives {"a"} plus a failure.
std::vector<std::string> split_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1) {
    lines.push_back(out.substr(start, at - start));
  }
  EXPECT_EQ(start, out.size()) << "output does not end with a line feed";
  return lines;
}

struct golden_case {
  const char* name; // also the expected file's name
  const char* program;
  std::string vectors;
  int exit_status;
};

// gtest prints the parameter by its name in failure output, not byte by byte.
void PrintTo(const golden_case& c, std::ostream* os) {
  *os << c.name;
}

// Parameterized by golden_case; each instance is skipped with a reason when the sandbox cannot
// start.
class Golden : public programs::sandboxed<::testing::TestWithParam<golden_case>> {};

TEST_P(Golden, OutputMatchesTheExpectedFileByteForByte) {
  const golden_case& c = GetParam();
  const auto& p = find(c.program);
  const auto r = run(p, c.vectors);
  EXPECT_EQ(r.exit_status, c.exit_status);
  EXPECT_EQ(r.err, "");
  // The binary's path is replaced first, so the golden file does not depend on the build location.
  expect_golden(c.name, portable(p, r.out));
}

// The suite of the single cases; each runs a program.
class Programs : public programs::sandboxed<> {};

// A first field of 65 characters for tavisk_long_run.
const std::string sixty_five_ones(65, '1');

// Every case expects exit status 0, including malformed fields, missing fields and metavalues.
INSTANTIATE_TEST_SUITE_P(
    Programs, Golden,
    ::testing::Values(
        golden_case{"tavisk_worked_example", "tavisk", "0 0 0\n0 1 1\n1 1 0\n", 0},
        golden_case{"tavisk_all_pass", "tavisk", "0 0 0\n0 1 1\n1 1 1\n", 0},
        golden_case{"tavisk_empty", "tavisk", "", 0},
        golden_case{"tavisk_comments_only", "tavisk", "# nothing\n\n  \t\n\t# indented\n", 0},
        golden_case{"tavisk_expected_h", "tavisk", "1 0 H\n0 0 U\n", 0},
        golden_case{"tavisk_malformed_field", "tavisk", "0 0 0\n1 x 1\n0 0 0\n", 0},
        golden_case{"tavisk_missing_fields", "tavisk", "1\n1 0\n1 0 # note\n0 # 1 1\n", 0},
        golden_case{"tavisk_long_run", "tavisk", sixty_five_ones + " 1\n", 0},
        golden_case{"pelmora_1_0", "pelmora", "1 0\n", 0},
        golden_case{"pelmora_1_1", "pelmora", "1 1\n", 0},
        golden_case{"pelmora_l_1", "pelmora", "L 1\n", 0},
        golden_case{"sulvane_first_case_0_1", "sulvane", "0 1 0\n1 1 1\n0 0 1\n", 0},
        golden_case{"quenlow_table", "quenlow", "0 0 1\n0 1 0\n1 0 0\n1 1 0\n1 Z 0\n", 0},
        golden_case{"dromely_table", "dromely", "0 0 1\n0 1 1\n1 0 1\n1 1 0\n1 U U\n", 0}),
    [](const auto& info) {
      // Turns the snake_case name into CamelCase by dropping each '_' and capitalizing the next
      // character: "tavisk_worked_example" gives "TaviskWorkedExample" and "pelmora_1_0" gives
      // "Pelmora10".
      std::string n;
      bool up = true;
      for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (*c == '_') {
          up = true;
          continue;
        }
        n += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        up = false;
      }
      return n;
    });

TEST_F(Programs, WorkedExampleAndEmptyFileHaveTheirExactSizes) {
  const auto& tavisk = find("tavisk");
  EXPECT_EQ(run(tavisk, "0 0 0\n0 1 1\n1 1 0\n").out.size(), 294u);
  const auto empty = run(tavisk, "");
  // With no cases the output is only the frame: 9 lines in 133 bytes. Every other count here is 9
  // plus one line per case.
  EXPECT_EQ(empty.out.size(), 133u);
  EXPECT_EQ(split_lines(empty.out).size(), 9u);
}

TEST_F(Programs, CaseNumbersAreRightAlignedAndNeverCut) {
  std::string vectors;
  // 10000 identical passing cases, enough to need a five-digit case number.
  for (int i = 0; i < 10000; ++i) vectors += "0 1 1\n";
  const auto r = run(find("dromely"), vectors);
  ASSERT_EQ(r.exit_status, 0);
  const auto lines = split_lines(r.out);
  // Case n is on lines[4 + n]. The frame has 5 lines before the cases and 4 after, with the
  // verdict second to last.
  ASSERT_EQ(lines.size(), 10009u);
  const struct {
    int number;
    const char* line;
  } cases[] = {
      {1, "          1: Expeced:1 Actual:1  [OK]  "},
      {42, "         42: Expeced:1 Actual:1  [OK]  "},
      {999, "        999: Expeced:1 Actual:1  [OK]  "},
      {1000, "       1000: Expeced:1 Actual:1  [OK]  "},
      {10000, "       10000: Expeced:1 Actual:1  [OK]  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(lines[4 + c.number], c.line);
  }
  EXPECT_EQ(lines[4 + 10000].size(), 40u);
  EXPECT_EQ(lines[10007], "         SUCCESS");
}

TEST_F(Programs, FailureCountEqualsTheFailedCaseLines) {
  std::string vectors;
  // tavisk_all_pass shows that "0 0 0" passes, so each pair adds exactly one failing "1 1 0" case.
  for (int i = 0; i < 12; ++i) vectors += "1 1 0\n0 0 0\n";
  const auto r = run(find("tavisk"), vectors);
  const auto lines = split_lines(r.out);
  int failed = 0;
  for (const auto& l : lines) failed += l.ends_with("  [FAIL]");
  EXPECT_EQ(failed, 12);
  // The failure verdict takes two lines, a warning and then the count, before the last line.
  EXPECT_EQ(lines[lines.size() - 2], "         12 TEST(S) FAILED");
  EXPECT_EQ(lines[lines.size() - 3], "         !! CRITICAL FAILURE !!");
  EXPECT_EQ(r.exit_status, 0); // failed cases do not change the exit status
}

// The XNOR bench on every pair of the nine values, against the rule the IEEE 1164 tables
// give for not ((not (a and b)) and (a or b)).
char expected_xnor(char a, char b) {
  // U wins over everything; otherwise any value outside 0, 1, L and H gives X, and known values
  // compare by being high. For example (L, H) gives 0, (H, 1) gives 1 and (X, U) gives U.
  const auto known = [](char c) { return c == '0' || c == '1' || c == 'L' || c == 'H'; };
  const auto high = [](char c) { return c == '1' || c == 'H'; };
  if (a == 'U' || b == 'U') return 'U';
  if (!known(a) || !known(b)) return 'X';
  return high(a) == high(b) ? '1' : '0';
}

TEST_F(Programs, XnorBenchOnAllPairsOfValues) {
  const std::string values = "UX01ZWLH-";
  std::string vectors;
  std::vector<char> expected;
  for (char a : values) {
    for (char b : values) {
      expected.push_back(expected_xnor(a, b));
      // Each line states its own expected result, so all 81 cases should pass.
      vectors += std::string{a, ' ', b, ' ', expected.back(), '\n'};
    }
  }
  const auto r = run(find("sulvane"), vectors);
  const auto lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 81u + 9u) << r.out;
  for (std::size_t i = 0; i < 81; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(lines[5 + i].ends_with("  [OK]  ")) << lines[5 + i];
    // Index 30 is the actual value: 11 number columns, ": Expeced:", the expected value, "
    // Actual:" and then the value.
    EXPECT_EQ(lines[5 + i][30], expected[i]);
  }
}

class EveryProgram : public programs::sandboxed<::testing::TestWithParam<std::string>> {};

TEST_P(EveryProgram, MissingVectorFileIsFatalAndNamesTheBenchProcess) {
  const auto& p = find(GetParam());
  // "-none" leaves nothing at the fixed path. The open fails inside the bench's process P0, which
  // the report names, and the run fails with status 1.
  const auto r = programs::run_special(p, "-none");
  EXPECT_EQ(portable(p, r.out), "<program>:error: cannot open file \"" + p.vector_path +
                                    "\"\nin process ." + p.name +
                                    "(sim).P0\n<program>:error: simulation failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_P(EveryProgram, ElaborateOnlyNeverOpensTheFile) {
  const auto& p = find(GetParam());
  // With --no-run the program only elaborates: the file is never opened, so a missing file still
  // gives no output and status 0.
  const auto r = programs::run_special(p, "-none", {"--no-run"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_status, 0);
}

TEST_P(EveryProgram, GenericOverrideStopsAtElaboration) {
  const auto& p = find(GetParam());
  // The tops have no generic named width, so the override stops the program at elaboration with
  // status 1.
  const auto r = run(p, "0 0 0\n", {"-gwidth=4"});
  EXPECT_EQ(portable(p, r.out), "<program>:error: cannot find in top entity generic 'width'\n"
                                "<program>:error: error during elaboration\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST_P(EveryProgram, ShippedVectorsPass) {
  const auto& p = find(GetParam());
  // Strips the fixed "/code/vlsi/riscv/" prefix, which every path in the table has, to find the
  // file shipped under SOURCE_DIR.
  const std::string relative = p.vector_path.substr(std::string("/code/vlsi/riscv/").size());
  std::ifstream in(std::string(SOURCE_DIR) + "/" + relative, std::ios::binary);
  ASSERT_TRUE(in.good()) << relative;
  std::stringstream vectors;
  vectors << in.rdbuf();
  const auto r = run(p, vectors.str());
  EXPECT_EQ(r.exit_status, 0);
  const auto lines = split_lines(r.out);
  ASSERT_GE(lines.size(), 9u);
  // lines[2] is the header that names the bench.
  EXPECT_EQ(lines[2], "     TESTBENCH: " + p.name);
  EXPECT_EQ(lines[lines.size() - 2], "         SUCCESS") << r.out;
  EXPECT_EQ(r.out.find("[FAIL]"), std::string::npos) << r.out;
  // At least 10 case lines besides the 9-line frame.
  EXPECT_GE(lines.size(), 9u + 10u); // the file holds more than the truth table
}

// Instances are named after their program.
INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram,
                         ::testing::Values("pelmora", "sulvane", "tavisk", "quenlow", "dromely"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
