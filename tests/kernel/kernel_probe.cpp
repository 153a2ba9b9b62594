// A small program on the kernel for tests of its messages, exit status and run options.
// The scenario comes from the environment variable KERNEL_PROBE.
#include <cstdlib>
#include <string_view>

#include "kernel/messages.h"
#include "kernel/output.h"
#include "kernel/simulator.h"
#include "kernel/textio.h"
#include "kernel/unit.h"

using namespace kernel::literals;

namespace {

// The design registered as the top: architecture sim of entity probe in library work, with the one
// process P0.
const kernel::type_info probe_entity{kernel::info_kind::entity, "probe", &kernel::library_work};
const kernel::type_info probe_arch{kernel::info_kind::architecture, "sim", &probe_entity};
const kernel::type_info probe_process{kernel::info_kind::process, "P0"};

// Read again on each call; an unset variable reads as empty, which matches no scenario and gives
// the plain run.
std::string_view scenario() {
  const char* s = std::getenv("KERNEL_PROBE");
  return s != nullptr ? s : "";
}

// Writes "started", waits 10 ns, then acts on the scenario; those that come back write "finished"
// and wait forever, so the process never ends by itself. The report scenario issues two reports at
// 10 ns and a note one femtosecond later.
kernel::task body() {
  const std::string_view what = scenario();
  kernel::standard_output().write_line("started");
  co_await kernel::wait_for{10_ns};
  if (what == "report") {
    kernel::report({"ieee/src/where.cpp", 12, 7}, kernel::report_kind::report,
                   kernel::severity::error, "something odd");
    kernel::report({"lib/x.cpp", 1, 2}, kernel::report_kind::assertion, kernel::severity::warning,
                   "careful");
    co_await kernel::wait_for{1_fs};
    kernel::report({"a.cpp", 3, 4}, kernel::report_kind::report, kernel::severity::note, "late");
  } else if (what == "failure") {
    kernel::report({"a.cpp", 3, 4}, kernel::report_kind::report, kernel::severity::failure,
                   "stop here");
  } else if (what == "open") {
    kernel::text_file f;
    f.open("/nonexistent/file.txt");
  } else if (what == "index") {
    kernel::index_check_failure(5, 3, 0, true, "lib/y.cpp", 42);
  } else if (what == "bound") {
    kernel::bound_check_failure("/code/x", 664);
  } else if (what == "null") {
    kernel::null_access();
  } else if (what == "exit") {
    kernel::standard_output().write_line("leaving");
    std::exit(0);
  }
  kernel::standard_output().write_line("finished");
  co_await kernel::wait_forever();
}

} // namespace

// C linkage keeps this name and kernel_unit_entry unmangled.
extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};

// The top is registered before the standard package and the top generics, both of which are fatal
// without a top; the elaboration scenarios fail before the process is registered, so body never
// runs in them.
extern "C" void kernel_unit_entry() {
  auto& k = kernel::sim();
  auto* top = static_cast<kernel::instance*>(k.allocate_zeroed(sizeof(kernel::instance)));
  top->info = &probe_arch;
  k.register_top(7, probe_arch, *top);
  k.register_package(kernel::standard_package);
  k.apply_top_generics();
  if (scenario() == "elaboration") kernel::fatal("broken during elaboration");
  if (scenario() == "elaboration-open") {
    kernel::text_file f;
    f.open("/nonexistent");
  }
  k.register_process(probe_process, *top, body());
}
