// A program with a main of its own that writes through the library's standard output and then
// ends normally, without flushing: by returning from main or by exit, in a simulation or
// outside one, with lines printed by global objects' destructors or an exit handler. The way
// it ends is its first argument; a second names a file that it first writes a line to
// through a C stream and leaves open, for exit to write out and close.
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

// More than three times what the library's standard output buffers: 2000 lines of 100 bytes.
void print_200_kb() {
  for (int i = 0; i < 2000; ++i) ostrand::print(std::string(99, 'x'));
}

// Of the earliest priority that a program may give its objects, as the library could give
// its own: made before every other object of the program and the library, destroyed after
// all of them.
struct first_made {
  ~first_made() {
    if (how == "destructors") ostrand::print("printed by the first-made object's destructor");
  }
};
[[gnu::init_priority(101)]] first_made first_made_object;

// A plain global, whose exit handler is registered when it is made.
struct late_printer {
  late_printer() {
    std::atexit([] {
      if (how == "exit-handler") ostrand::print("printed by an exit handler");
      if (how == "200-kb-in-exit-handler") print_200_kb();
    });
  }
  ~late_printer() {
    if (how == "destructor" || how == "destructors") ostrand::print("printed by a destructor");
    if (how == "200-kb-in-destructor") print_200_kb();
  }
};
late_printer late_printer_object;

kernel::task body() {
  if (how.starts_with("200-kb-in-run")) print_200_kb();
  ostrand::print("in the run");
  co_await kernel::wait_for{5};
  if (how == "exit-in-run") std::exit(0);
  ostrand::print("run over");
}

} // namespace

int main(int argc, char** argv) {
  how = argc > 1 ? argv[1] : "";
  if (argc > 2) {
    // Left open and unflushed: exit writes it out and closes it.
    std::FILE* f = std::fopen(argv[2], "w");
    if (f == nullptr) return 2;
    std::fputs("written with fopen and fputs, never closed\n", f);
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
  if (how == "200-kb-in-main") {
    // Not caught here: a failed write ends the program.
    print_200_kb();
    return 0;
  }
  if (how == "run-then-return" || how == "exit-in-run" || how.starts_with("200-kb-in-run")) {
    kernel::simulator sim;
    auto* top = static_cast<kernel::instance*>(sim.allocate_zeroed(sizeof(kernel::instance)));
    top->info = &top_arch;
    sim.register_top(4, top_arch, *top);
    sim.register_process(top_process, *top, body());
    if (how == "200-kb-in-run-caught") {
      // What the run's failure brings to this main, on standard error, and a status of its own.
      try {
        sim.run();
      } catch (const kernel::fatal_error& e) {
        std::fprintf(stderr, "run ended by: %s\n", e.what());
        return 4;
      }
      return 0;
    }
    sim.run();
    ostrand::print("after the run");
    return 0;
  }
  // Every other way: one line, then the return from main.
  ostrand::print("hello");
  return 0;
}
