// The unit of kestrow, linked against test-only stand-ins: it binds and elaborates its hierarchy
// in the right order, and the program it makes runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elaboration_flags.h"
#include "kernel/elaboration.h"
#include "kernel/simulator.h"
#include "kernel/unit.h"
#include "kestrow.h"
#include "test_support.h"

namespace {

TEST(KestrowUnit, ElaboratesItsHierarchyInOrder) {
  test_support::clear_elaboration_flags();
  kernel::simulator k;
  // Elaborates the whole hierarchy of the unit into the simulator constructed just above.
  kernel_unit_entry();

  std::vector<std::string> packages;
  for (const auto* p : k.packages()) packages.emplace_back(p->name);
  // Packages appear in the order the unit elaborates them.
  EXPECT_EQ(packages,
            (std::vector<std::string>{"standard", "textio", "std_logic_1164", "numeric_std",
                                      "ostrand", "std_logic_textio", "fenlock"}));
  std::vector<std::string> processes;
  for (std::size_t i = 0; i < k.process_count(); ++i) processes.push_back(k.process_at(i).path());
  // Processes are listed children first: the three gates inside dut in instantiation order, then
  // dut's own P0, then the bench's.
  EXPECT_EQ(processes,
            (std::vector<std::string>{".kestrow(sim).dut.and1.P0", ".kestrow(sim).dut.nor1.P0",
                                      ".kestrow(sim).dut.nor2.P0", ".kestrow(sim).dut.P0",
                                      ".kestrow(sim).P0"}));
  std::vector<std::string> signals;
  for (std::size_t i = 0; i < k.signal_count(); ++i) {
    signals.emplace_back(k.signal_at(i).info().name);
    // Effective values are std_logic positions, with 'U' at 0 and '0' at 2; only s_a and s_b start
    // at '0'.
    EXPECT_EQ(k.signal_at(i).effective(), i < 2 ? 2 : 0) << signals.back(); // '0' or 'U'
  }
  EXPECT_EQ(signals,
            (std::vector<std::string>{"s_a", "s_b", "s_y", "and1_out", "nor1_out", "result"}));
  EXPECT_EQ(kernel::instance_path(*k.top()), ".kestrow(sim)");
  EXPECT_EQ(k.top_info(), &work::kestrow_sim_info());
  EXPECT_EQ(kernel_unit_settings.integer_bits, 32);
  // The binding must size the top instance as the whole kestrow_record.
  EXPECT_EQ(work::kestrow_binding.instance_size, sizeof(work::kestrow_record));
}

TEST(KestrowUnit, TheProgramItMakesTestsAnXorGate) {
  // Skipped unless a sandbox runner is configured.
  SKIP_WITHOUT_SANDBOX(SANDBOX_RUN);
  // Six vectors of a, b and the expected y. H and L act as 1 and 0, and an unknown input gives an
  // unknown output, which the report shows on the sixth line.
  const std::string vectors = "0 0 0\n0 1 1\n1 0 1\n1 1 0\nH L 1\nU 1 U\n";
  const std::string file = test_support::write_temp_file(vectors);
  const auto r = test_support::run_child(
      {SANDBOX_RUN, std::string(work::kestrow_vector_path), file, KESTROW_PATH});
  test_support::remove_temp_files();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("     TESTBENCH: kestrow\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("          6: Expeced:U Actual:U  [OK]  \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("         SUCCESS\n"), std::string::npos) << r.out;
}

} // namespace
