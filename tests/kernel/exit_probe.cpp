// A program with a main of its own that writes through the library's standard output and then
// ends normally, without flushing: by returning from main or by exit, in a simulation or
// outside one. The way it ends is its first argument.
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "ostrand/ostrand.h"

namespace {

const kernel::type_info top_entity{kernel::info_kind::entity, "exits", &kernel::library_work};
const kernel::type_info top_arch{kernel::info_kind::architecture, "sim", &top_entity};
const kernel::type_info top_process{kernel::info_kind::process, "P0"};

std::string_view how;

kernel::task body() {
  ostrand::print("in the run");
  co_await kernel::wait_for{5};
  if (how == "exit-in-run") std::exit(0);
  ostrand::print("run over");
}

} // namespace

int main(int argc, char** argv) {
  how = argc > 1 ? argv[1] : "";
  if (how == "return") {
    ostrand::print("hello");
    return 0;
  }
  if (how == "exit") {
    ostrand::print("hello");
    std::exit(3);
  }
  if (how == "report") {
    kernel::report({"src/outside.cpp", 5, 1}, kernel::report_kind::report,
                   kernel::severity::warning, "no simulation here");
    return 0;
  }
  if (how == "many") {
    // More than the buffer holds: most lines go out on the way, the rest at the end.
    for (int i = 0; i < 5000; ++i) ostrand::print("line " + std::to_string(i) + " of many");
    return 0;
  }
  kernel::simulator sim;
  auto* top = static_cast<kernel::instance*>(sim.allocate_zeroed(sizeof(kernel::instance)));
  top->info = &top_arch;
  sim.register_top(4, top_arch, *top);
  sim.register_process(top_process, *top, body());
  sim.run();
  ostrand::print("after the run");
  return 0;
}
