// Uses the installed ostrand and fenlock in a simulation of its own and prints what it found.
#include <cstdio>
#include <string>

#include "fenlock/fenlock.h"
#include "ieee/std_logic_1164.h"
#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "kernel/type_info.h"
#include "ostrand/ostrand.h"

namespace {
const kernel::type_info top_entity{kernel::info_kind::entity, "downstream", &kernel::library_work};
const kernel::type_info top_arch{kernel::info_kind::architecture, "main", &top_entity};
} // namespace

int main() {
  // No simulator yet: the package entry reports what is missing.
  try {
    ostrand::elaborate();
    std::puts("elaborated without a simulator");
    return 1;
  } catch (const kernel::fatal_error& e) {
    std::printf("%s\n", e.what());
  }

  kernel::simulator sim;
  auto* top = static_cast<kernel::instance*>(sim.allocate_zeroed(sizeof(kernel::instance)));
  top->info = &top_arch;
  sim.register_top(8, top_arch, *top);
  ostrand::elaborate();
  fenlock::elaborate();
  for (const kernel::type_info* p : sim.packages()) {
    std::printf("package %s.%s\n", std::string(p->owner->name).c_str(),
                std::string(p->name).c_str());
  }
  std::printf("nop %s\n", ieee::to_string(ostrand::nop).c_str());
  std::printf("to_slv(to_opcode(nop)) %s\n",
              ieee::to_string(ostrand::to_slv(ostrand::to_opcode(ostrand::nop))).c_str());
  std::printf("[%s]\n", ostrand::pad_left(42, 5).c_str());
  return 0;
}
