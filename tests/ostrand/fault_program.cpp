// A small program that runs the memory index with a negative offset, for the fatal-exit test.
// OSTRAND_FAULT chooses when: "elaboration" (in the context step), "process" (in a process at
// 10 ns) or "nop" (no fault: prints nop before and after the package's elaboration).
#include <cstdlib>
#include <string>
#include <string_view>

#include "ieee/std_logic_1164.h"
#include "kernel/elaboration.h"
#include "kernel/image.h"
#include "kernel/simulator.h"
#include "kernel/unit.h"
#include "ostrand/ostrand.h"

namespace {

using namespace kernel::literals;

const kernel::type_info fault_entity{kernel::info_kind::entity, "ostrand_fault",
                                     &kernel::library_work};
const kernel::type_info fault_arch{kernel::info_kind::architecture, "sim", &fault_entity};
const kernel::type_info p0_info{kernel::info_kind::process, "P0", &fault_arch};

std::string_view mode() {
  const char* m = std::getenv("OSTRAND_FAULT");
  return m != nullptr ? m : "";
}

void index_with_negative_offset() {
  const ieee::std_logic_vector index = ieee::std_logic_vector::literal("010");
  const ieee::std_logic_vector word = ieee::std_logic_vector::literal("01");
  ostrand::print("index with offset -1");
  ostrand::generate_mem2_index(index, word, -1);
  ostrand::print("not reached");
}

void describe_nop(std::string_view when) {
  std::string line(when);
  line.append(": ").append(kernel::integer_image(static_cast<std::int64_t>(ostrand::nop.size())));
  line.append(" ").append(ieee::to_string(ostrand::nop));
  ostrand::print(line);
}

void context() {
  if (mode() == "nop") describe_nop("before");
  ostrand::elaborate();
  if (mode() == "nop") describe_nop("after");
  if (mode() == "elaboration") index_with_negative_offset();
}

kernel::task p0() {
  co_await kernel::wait_for{10_ns};
  index_with_negative_offset();
  co_await kernel::wait_forever();
}

void declare(kernel::instance& top) {
  top.info = &fault_arch;
}
void statements(kernel::instance& top) {
  if (mode() == "process") kernel::sim().register_process(p0_info, top, p0());
}

const kernel::top_unit fault_top{&fault_arch, sizeof(kernel::instance),    &context, &declare,
                                 &statements, &kernel::empty_configuration};

} // namespace

extern "C" void kernel_unit_entry() {
  kernel::elaborate_top(fault_top);
}
extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};
