// The package's once-only entry, its type information, nop, and a program's fatal exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elaboration_flags.h"
#include "ieee/numeric_std.h"
#include "kernel/elaboration.h"
#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "kernel/type_info.h"
#include "ostrand/ostrand.h"
#include "test_support.h"

namespace {

// "library.package" for every registered package, in registration order.
std::vector<std::string> package_table() {
  // Each registered package is named "library.package" (its owner's name, a dot, its name), in
  // registration order.
  std::vector<std::string> names;
  for (const kernel::type_info* p : kernel::sim().packages()) {
    names.push_back(std::string(p->owner->name) + "." + std::string(p->name));
  }
  return names;
}

TEST(Elaboration, ContextPackagesComeFirstInDependencyOrder) {
  test_support::fresh_kernel k;
  test_support::output_capture out;
  // One call registers all three context packages before the design's package, and prints nothing.
  ostrand::elaborate();
  EXPECT_EQ(package_table(), (std::vector<std::string>{"std.textio", "ieee.std_logic_1164",
                                                       "ieee.numeric_std", "riscv.ostrand"}));
  EXPECT_EQ(out.text(), "");
}

TEST(Elaboration, SecondCallDoesNothing) {
  test_support::fresh_kernel k;
  ostrand::elaborate();
  // The view keeps a pointer to nop's elements, so equal data() after the second call shows nop's
  // storage was not rebuilt.
  const ieee::slv_view first = ostrand::nop;
  ostrand::elaborate();
  ieee::numeric_std_elaborate();
  // Neither a second ostrand call nor a later numeric_std call adds a package; there are still
  // four.
  EXPECT_EQ(k.sim().packages().size(), 4u);
  EXPECT_EQ(ostrand::nop.data(), first.data());
}

TEST(Elaboration, AlreadyElaboratedContextIsNotRegisteredAgain) {
  test_support::fresh_kernel k;
  ieee::std_logic_1164_elaborate();
  ieee::numeric_std_elaborate();
  EXPECT_EQ(package_table(),
            (std::vector<std::string>{"std.textio", "ieee.std_logic_1164", "ieee.numeric_std"}));
  // With the context already registered, the ostrand package adds only itself after it.
  ostrand::elaborate();
  EXPECT_EQ(package_table(), (std::vector<std::string>{"std.textio", "ieee.std_logic_1164",
                                                       "ieee.numeric_std", "riscv.ostrand"}));
}

TEST(Elaboration, UnsignedArithmeticElaboratesTextIoAndLogicFirst) {
  test_support::fresh_kernel k;
  ieee::numeric_std_elaborate();
  // Elaborating numeric_std first registers textio and std_logic_1164; the second call adds
  // nothing.
  ieee::numeric_std_elaborate();
  EXPECT_EQ(package_table(),
            (std::vector<std::string>{"std.textio", "ieee.std_logic_1164", "ieee.numeric_std"}));
}

TEST(Elaboration, OutsideASimulationIsFatalAndNamesTheMissingSimulator) {
  // Clears the once-only flags that earlier tests set, so elaborate runs its checks again.
  test_support::clear_elaboration_flags();
  ASSERT_FALSE(kernel::simulator::exists());
  try {
    ostrand::elaborate();
    FAIL() << "elaborated without a simulator";
  } catch (const kernel::fatal_error& e) {
    EXPECT_STREQ(e.what(), "no simulator: a package was elaborated outside a simulation");
  }
}

// A simulator but no top: the message names the missing top, not a full package table, and
// no package is registered.
TEST(Elaboration, WithoutATopIsFatalAndNamesTheMissingTop) {
  test_support::clear_elaboration_flags();
  // A simulator exists but no top was registered, so the check fails on the missing top instead.
  kernel::simulator s;
  try {
    ostrand::elaborate();
    FAIL() << "elaborated without a top";
  } catch (const kernel::fatal_error& e) {
    EXPECT_STREQ(e.what(),
                 "no top: a package was elaborated before the design's top was registered");
  }
  // The top check comes before any registration, so not even the context packages are added.
  EXPECT_TRUE(s.packages().empty());
}

TEST(Elaboration, RegistersThePackageItDescribes) {
  test_support::fresh_kernel k;
  ostrand::elaborate();
  // The registered entry is the very object package_info returns, not a copy.
  EXPECT_EQ(k.sim().packages().back(), &ostrand::package_info());
}

TEST(TypeInformation, PackageDeclaresNopThenTheEightEnumerations) {
  // The type information is read without a fresh kernel or elaboration.
  const kernel::type_info& pkg = ostrand::package_info();
  EXPECT_EQ(pkg.kind, kernel::info_kind::package);
  EXPECT_EQ(pkg.name, "ostrand");
  EXPECT_EQ(pkg.owner, &kernel::library_riscv);
  EXPECT_EQ(pkg.source_file, "/code/vlsi/riscv/riscv_core/ostrand/rtl/ostrand");

  const struct {
    std::string name;
    std::vector<std::string> literals;
  } enumerations[] = {
      {"fwd_type", {"ex_rs1", "ex_rs2", "mem_rs1", "mem_rs2", "wb_rs1", "wb_rs2", "none"}},
      {"instruction_type",
       {"r_type", "i_type", "s_type", "sb_type", "j_type", "u_type", "unknown_type"}},
      {"instruction_group",
       {"r_imm_instr", "ld_instr", "st_instr", "br_instr", "jal_instr", "unknown"}},
      {"alu_operation",
       {"add_alu", "sub_alu", "sll_alu", "slt_alu", "sltu_alu", "xor_alu", "srl_alu", "sra_alu",
        "or_alu", "and_alu", "unknown"}},
      {"op_code", {}}, // its 37 literals are checked against the instruction listing
      {"register_file_source", {"memory", "alu", "pc", "unknown"}},
      {"size_type", {"b08_size", "b08u_size", "b16_size", "b16u_size", "b32_size", "unknown"}},
      {"riscvstate_type", {"reset", "fetch", "decode", "execute", "memop", "writeback"}},
  };
  // 9 children: nop and then the eight enumerations, so enumeration i is at children[i + 1].
  ASSERT_EQ(pkg.children.size(), 9u);
  const kernel::type_info& nop = *pkg.children[0];
  EXPECT_EQ(nop.kind, kernel::info_kind::constant);
  EXPECT_EQ(nop.name, "nop");
  EXPECT_EQ(nop.type_name, "std_logic_vector");
  EXPECT_EQ(nop.owner, &pkg);
  EXPECT_EQ(nop.address, &ostrand::nop);
  for (std::size_t i = 0; i < std::size(enumerations); ++i) {
    const kernel::type_info& e = *pkg.children[i + 1];
    SCOPED_TRACE(enumerations[i].name);
    EXPECT_EQ(e.kind, kernel::info_kind::enumeration);
    EXPECT_EQ(e.name, enumerations[i].name);
    EXPECT_EQ(e.owner, &pkg);
    // op_code's empty list only skips the literal comparison; its count of 37 is checked below.
    if (enumerations[i].literals.empty()) continue;
    EXPECT_EQ(std::vector<std::string>(e.literals.begin(), e.literals.end()),
              enumerations[i].literals);
  }
  EXPECT_EQ(pkg.children[5]->literals.size(), 37u);
}

TEST(Nop, IsTheNoOperationInstructionWord) {
  test_support::fresh_kernel k;
  ostrand::elaborate();
  // The range is ascending, so nop[0] is the leftmost element and nop[31] the rightmost, the low
  // bit of the opcode.
  const ieee::slv_view nop = ostrand::nop;
  ASSERT_EQ(nop.size(), 32u);
  EXPECT_EQ(nop.range(), ieee::index_range::to(0, 31));
  // ADDI x0, x0, 0: opcode 0010011, everything else zero.
  EXPECT_EQ(ieee::to_string(nop), std::string(25, '0') + "0010011");
  EXPECT_EQ(nop[31], ieee::std_ulogic::one);
  EXPECT_EQ(nop[0], ieee::std_ulogic::zero);
  // The leftmost element is the most significant, so the text reads as 0010011, which is 0x13, the
  // OP_IMM opcode.
  EXPECT_EQ(ieee::to_integer(nop), 0x13);
}

// --- a program whose memory index gets a negative offset -----------------------------------

const std::string program = OSTRAND_FAULT_PROGRAM;
// The message the program must print for the failed bound check, prefixed with the program's own
// path.
const std::string bound_check =
    program +
    ":error: bound check failure at /code/vlsi/riscv/riscv_core/ostrand/rtl/ostrand:664\n";

TEST(FatalOffset, InAProcessNamesTheProcessAndFailsTheSimulation) {
  // OSTRAND_FAULT picks where the program takes the negative offset. In a process, the report adds
  // the process name and ends the run with "simulation failed". Everything goes to standard output
  // and the exit status is 1.
  const auto r = test_support::run_child({program}, {"OSTRAND_FAULT=process"});
  EXPECT_EQ(r.out, "index with offset -1\n" + bound_check + "in process .ostrand_fault(sim).P0\n" +
                       program + ":error: simulation failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(FatalOffset, DuringElaborationFailsTheElaboration) {
  // During elaboration there is no process line, and the run ends with the elaboration error
  // instead.
  const auto r = test_support::run_child({program}, {"OSTRAND_FAULT=elaboration"});
  EXPECT_EQ(r.out, "index with offset -1\n" + bound_check + program +
                       ":error: error during elaboration\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(FatalOffset, WithoutTheFaultTheProgramEndsNormally) {
  // nop is empty until the package is elaborated, then refers to its fixed value.
  const auto r = test_support::run_child({program}, {"OSTRAND_FAULT=nop"});
  // Before elaboration nop has 0 elements and prints as empty text; after it, nop has 32 elements
  // holding the instruction word.
  EXPECT_EQ(r.out, "before: 0 \nafter: 32 00000000000000000000000000010011\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
}

} // namespace
