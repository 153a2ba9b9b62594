// Kernel services: images, once-only elaboration, the package table, locks, the output buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "elaboration_flags.h"
#include "kernel/elaboration.h"
#include "kernel/image.h"
#include "kernel/instance.h"
#include "kernel/lock.h"
#include "kernel/messages.h"
#include "kernel/output.h"
#include "kernel/simulator.h"
#include "kernel/textio.h"
#include "test_support.h"

namespace {

using namespace kernel::literals;

// Each case pins the unit chosen: 1500 ps is no whole number of ns and stays in ps, 10 ns plus 1
// fs divides only by fs, 5000 ms stays in ms as no larger unit exists, and zero prints in ms.
TEST(Images, TimeUsesTheLargestUnitThatDividesIt) {
  const struct {
    kernel::sim_time t;
    const char* image;
  } cases[] = {
      {0, "0ms"},          {1, "1fs"},
      {999, "999fs"},      {1000, "1ps"},
      {10_ns, "10ns"},     {20_ns, "20ns"},
      {1500_ps, "1500ps"}, {1_us, "1us"},
      {1001_ns, "1001ns"}, {3_ms, "3ms"},
      {5000_ms, "5000ms"}, {10_ns + 1, "10000001fs"},
      {-10_ns, "-10ns"},   {kernel::time_max, "9223372036854775807fs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    EXPECT_EQ(kernel::time_image(c.t), c.image);
  }
}

TEST(Images, IntegerImageHasNoBlankAndNoPlus) {
  EXPECT_EQ(kernel::integer_image(0), "0");
  EXPECT_EQ(kernel::integer_image(42), "42");
  EXPECT_EQ(kernel::integer_image(-5), "-5");
  EXPECT_EQ(kernel::integer_image(INT_MAX), "2147483647");
  // The most negative 32-bit and 64-bit values print whole, though neither can be negated within
  // its own type.
  EXPECT_EQ(kernel::integer_image(INT_MIN), "-2147483648");
  EXPECT_EQ(kernel::integer_image(INT64_MIN), "-9223372036854775808");
}

const kernel::type_info pkg_a{kernel::info_kind::package, "a", &kernel::library_work};
const kernel::type_info pkg_b{kernel::info_kind::package, "b", &kernel::library_work};
// The flags and the body count are globals shared by every test here, so tests that need a clear
// start call clear_elaboration_flags.
kernel::elaboration_flag flag_a;
kernel::elaboration_flag flag_b;
int a_bodies = 0;

void elaborate_b();
void elaborate_a() {
  // The flag is set on entry, before the body, so the call back from elaborate_b finds it set and
  // returns at once; a's package goes in only after its dependency's.
  if (flag_a.test_and_set()) return;
  ++a_bodies;
  elaborate_b(); // b depends on a again: that call must return at once
  kernel::sim().register_package(pkg_a);
}
void elaborate_b() {
  if (flag_b.test_and_set()) return;
  elaborate_a();
  kernel::sim().register_package(pkg_b);
}

TEST(OnceOnlyElaboration, SecondCallAndCallDuringElaborationReturnAtOnce) {
  test_support::fresh_kernel fk(3);
  a_bodies = 0;
  // Trace: a sets its flag and counts one body, b sets its flag, calls a, which returns, and
  // registers b; then a registers itself. The two later calls find both flags set.
  elaborate_a();
  elaborate_a();
  elaborate_b();
  EXPECT_EQ(a_bodies, 1);
  ASSERT_EQ(fk.sim().packages().size(), 2u);
  EXPECT_EQ(fk.sim().packages()[0], &pkg_b); // b finished first: a was still elaborating
  EXPECT_EQ(fk.sim().packages()[1], &pkg_a);
  EXPECT_TRUE(flag_a.is_set());
}

// The fatal error's message, or "" when f returns.
template <typename F> std::string fatal_message(F f) {
  // An empty result marks that f returned, so a check that expects a message fails on the empty
  // string rather than on an escaping exception.
  try {
    f();
  } catch (const kernel::fatal_error& e) {
    return e.what();
  }
  return "";
}

// A library caller outside any simulation gets the kernel's fatal error, not a null access.
TEST(NoSimulator, KernelServiceIsFatalAndNamesTheMissingSimulator) {
  ASSERT_FALSE(kernel::simulator::exists());
  EXPECT_EQ(fatal_message([] { (void)kernel::sim().now(); }),
            "no simulator: a kernel service was called outside a simulation");
}

TEST(NoSimulator, PackageEntryIsFatalAndLeavesThePackageUnelaborated) {
  test_support::clear_elaboration_flags();
  ASSERT_FALSE(kernel::simulator::exists());
  a_bodies = 0;
  // The throw comes from test_and_set itself, the only step before the body's count, and it leaves
  // the flag clear.
  EXPECT_EQ(fatal_message(elaborate_a),
            "no simulator: a package was elaborated outside a simulation");
  EXPECT_EQ(a_bodies, 0);
  // Still clear: an entry called later in a simulation elaborates the package.
  EXPECT_FALSE(flag_a.is_set());
  EXPECT_FALSE(flag_b.is_set());
}

// A simulator without a top: the services that need one are fatal and name the top.
TEST(NoTop, PackageEntryIsFatalNamesTheMissingTopAndLeavesThePackageUnelaborated) {
  test_support::clear_elaboration_flags();
  // s is the simulator that kernel::sim() serves here, since elaborate_a registers through
  // kernel::sim() and its packages appear in s.
  kernel::simulator s;
  a_bodies = 0;
  EXPECT_EQ(fatal_message(elaborate_a),
            "no top: a package was elaborated before the design's top was registered");
  EXPECT_EQ(a_bodies, 0);
  EXPECT_FALSE(flag_a.is_set());
  EXPECT_TRUE(s.packages().empty());
  // Once a top is registered, the same entry elaborates the package.
  kernel::instance top{};
  static const kernel::type_info arch{kernel::info_kind::architecture, "sim"};
  s.register_top(2, arch, top);
  // The failed call left both flags clear, so a full elaboration runs: one body and two packages.
  elaborate_a();
  EXPECT_EQ(a_bodies, 1);
  EXPECT_EQ(s.packages().size(), 2u);
  test_support::clear_elaboration_flags();
}

TEST(NoTop, ServicesOfTheTopAreFatalAndNameTheMissingTop) {
  kernel::simulator s;
  EXPECT_EQ(fatal_message([&] { s.register_package(pkg_a); }),
            "no top: package a was registered before the design's top");
  EXPECT_EQ(fatal_message([&] { s.apply_top_generics(); }),
            "no top: top generics were applied before the design's top");
  EXPECT_TRUE(s.packages().empty());
}

TEST(PackageTable, RegistrationPastItsCapacityIsFatal) {
  // With fresh_kernel(1) one registration fills the table, so the second one passes its capacity.
  test_support::fresh_kernel fk(1);
  fk.sim().register_package(pkg_a);
  EXPECT_THROW(fk.sim().register_package(pkg_b), kernel::fatal_error);
}

TEST(PackageTable, TextIoRegistersOnce) {
  test_support::fresh_kernel fk;
  // The second call returns at once: one package, textio, owned by library std.
  kernel::textio_elaborate();
  kernel::textio_elaborate();
  ASSERT_EQ(fk.sim().packages().size(), 1u);
  EXPECT_EQ(fk.sim().packages()[0]->name, "textio");
  EXPECT_EQ(fk.sim().packages()[0]->owner, &kernel::library_std);
}

TEST(Elaboration, ZeroFilledRecordsAndInstancePaths) {
  test_support::fresh_kernel fk;
  static const kernel::type_info entity{kernel::info_kind::entity, "bench", &kernel::library_work};
  static const kernel::type_info arch{kernel::info_kind::architecture, "sim", &entity};
  static const kernel::type_info child_arch{kernel::info_kind::architecture, "g_arch"};
  static const kernel::type_info stmt{kernel::info_kind::instance, "dut"};
  static const kernel::type_info proc{kernel::info_kind::process, "P0"};
  struct record : kernel::instance {
    kernel::instance_entry dut;
    unsigned char bytes[32];
  };
  auto* top = static_cast<record*>(kernel::allocate_zeroed(sizeof(record)));
  for (unsigned char b : top->bytes) ASSERT_EQ(b, 0);
  top->info = &arch;
  static int declared = 0;
  declared = 0;
  const kernel::binding b{sizeof(record),
                          [](kernel::instance& i) {
                            i.info = &child_arch;
                            ++declared;
                          },
                          [](kernel::instance&) {}, [](kernel::instance&) {}};
  // allocate_child links the parent's entry and the child both ways; elaborate_child then runs the
  // binding's first function once.
  kernel::instance& child = kernel::allocate_child(*top, top->dut, stmt, b);
  EXPECT_EQ(top->dut.child, &child);
  EXPECT_EQ(child.parent, &top->dut);
  kernel::elaborate_child(child, b);
  EXPECT_EQ(declared, 1);
  // A path is the top's entity and architecture, then each instance statement's name; the child's
  // own architecture g_arch does not appear in it.
  EXPECT_EQ(kernel::instance_path(*top), ".bench(sim)");
  EXPECT_EQ(kernel::instance_path(child), ".bench(sim).dut");
  // A registered sensitized process takes its path from its instance and becomes the current
  // process.
  auto& p = fk.sim().register_sensitized(
      proc, child, [](void*) {}, nullptr);
  EXPECT_EQ(p.path(), ".bench(sim).dut.P0");
  EXPECT_EQ(fk.sim().current_process(), &p);
}

TEST(ProtectedLock, ReentrantForItsHolderAndAnInternalErrorForAnother) {
  test_support::fresh_kernel fk;
  kernel::protected_lock lock;
  {
    // The holder may enter again: depth counts nested entries, and one more leave after both
    // guards have gone is fatal.
    kernel::lock_guard outer(lock);
    kernel::lock_guard inner(lock);
    EXPECT_EQ(lock.depth(), 2u);
  }
  EXPECT_FALSE(lock.held());
  EXPECT_THROW(lock.leave(), kernel::fatal_error);

  // Two processes: the first leaves the lock held across a wait; the second must not block.
  static kernel::protected_lock shared;
  static bool second_failed = false;
  second_failed = false;
  struct bodies {
    static kernel::task holder() {
      shared.enter();
      co_await kernel::wait_for{10};
      shared.leave();
    }
    static kernel::task other() {
      try {
        shared.enter();
      } catch (const kernel::fatal_error&) {
        second_failed = true;
      }
      co_return;
    }
  };
  static const kernel::type_info proc{kernel::info_kind::process, "P0"};
  fk.sim().register_process(proc, fk.top(), bodies::holder());
  fk.sim().register_process(proc, fk.top(), bodies::other());
  // The lock ends free because the holder leaves after its wait, while the other process got its
  // fatal error instead of waiting for it.
  fk.sim().run();
  EXPECT_TRUE(second_failed);
  EXPECT_FALSE(shared.held());
}

} // namespace
