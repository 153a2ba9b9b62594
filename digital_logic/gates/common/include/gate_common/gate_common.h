// What every gate of library riscv shares: the type information of its ports and process,
// the registration of its output process P0, and the instance step a parent runs for it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "ieee/logic_signal.h"
#include "ieee/std_logic_1164.h"
#include "kernel/instance.h"
#include "kernel/simulator.h"
#include "kernel/unit_entry.h"

namespace riscv::gate {

inline constexpr unsigned char mode_in = 0;
inline constexpr unsigned char mode_out = 1;

constexpr kernel::type_info port_info(std::string_view name, std::size_t offset,
                                      unsigned char mode) {
  return {.kind = kernel::info_kind::port,
          .name = name,
          .type_name = "std_logic",
          .offset = offset,
          .mode = mode};
}

constexpr kernel::type_info process_info(std::size_t offset) {
  return {.kind = kernel::info_kind::process, .name = "P0", .offset = offset};
}

// Registers P0 of a gate record: a sensitized process with the record as its context, the
// driver of o_y's actual with initial value 'U', then the sensitivity to each input in order.
template <typename Arch>
void register_output_process(Arch& self, const kernel::type_info& p0_info,
                             kernel::process_body body,
                             std::initializer_list<kernel::signal*> inputs) {
  kernel::simulator& k = kernel::sim();
  k.register_sensitized(p0_info, self.head, body, &self);
  self.p0_area.o_y_driver = ieee::std_ulogic::U;
  k.register_driver(self.o_y.actual(), ieee::bytes(&self.p0_area.o_y_driver));
  for (kernel::signal* input : inputs) k.register_sensitivity(*input);
}

// The instance step a parent runs for a gate instance statement: allocates and links the
// record through b, runs the gate's context step, binds the ports to the actuals in order
// (Arch::bind_ports), gives o_y's actual the driving and last value 'U' (the out port's
// default), then elaborates the child through b.
template <typename Arch, typename... Actuals>
Arch& instantiate(kernel::instance& parent, kernel::instance_entry& entry,
                  const kernel::type_info& statement, const kernel::binding& b, void (*context)(),
                  const Actuals&... actuals) {
  kernel::instance& child = kernel::allocate_child(parent, entry, statement, b);
  context();
  Arch& self = kernel::record_as<Arch>(child);
  self.bind_ports(actuals...);
  kernel::simulator::init_driving_value(self.o_y.actual(), ieee::code(ieee::std_ulogic::U));
  kernel::elaborate_child(child, b);
  return self;
}

} // namespace riscv::gate
