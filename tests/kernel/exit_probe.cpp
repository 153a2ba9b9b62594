// A program with a main of its own that writes through the library's standard output and then
// ends normally, without flushing: by returning from main or by exit, in a simulation or
// outside one, with lines printed by a global object's destructor or an exit handler, and with
// a file of its own left for exit to close. The way it ends is its first argument.
#include <cstdio>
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

// Made before the library's objects (this file comes first on the link line), so destroyed
// after them; its exit handler is registered before them, so it runs after them.
struct late_printer {
  late_printer() {
    std::atexit([] {
      if (how == "exit-handler") ostrand::print("printed by an exit handler");
    });
  }
  ~late_printer() {
    if (how == "destructor") ostrand::print("printed by a destructor");
  }
};
late_printer late_printer_object;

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
  if (how == "destructor" || how == "exit-handler") {
    ostrand::print("hello");
    return 0;
  }
  if (how == "file" && argc > 2) {
    // Left open and unflushed: exit writes it out and closes it.
    std::FILE* f = std::fopen(argv[2], "w");
    if (f == nullptr) return 2;
    std::fputs("written with fopen and fputs, never closed\n", f);
    ostrand::print("hello");
    return 0;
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
