// What every gate of library riscv shares: the type information of its ports and process,
// its context step, the drive of o_y, P0's registration and the instance step a parent runs.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "ieee/logic_signal.h"
#include "ieee/std_logic_1164.h"
#include "kernel/elaboration.h"
#include "kernel/instance.h"
#include "kernel/simulator.h"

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

// A gate entity's and its architecture's type information. source_file is the gate's own
// source file, so each gate passes its __FILE__.
constexpr kernel::type_info entity_info(std::string_view name,
                                        std::span<const kernel::type_info* const> ports,
                                        std::string_view source_file) {
  return {.kind = kernel::info_kind::entity,
          .name = name,
          .owner = &kernel::library_riscv,
          .children = ports,
          .source_file = source_file};
}
constexpr kernel::type_info arch_info(std::string_view name, const kernel::type_info& entity,
                                      std::span<const kernel::type_info* const> children,
                                      std::string_view source_file) {
  return {.kind = kernel::info_kind::architecture,
          .name = name,
          .owner = &entity,
          .children = children,
          .source_file = source_file};
}

// P0's area in a gate record: the state of its one process, the driver slot of o_y.
struct p0_state {
  ieee::std_ulogic o_y_driver; // the value P0 drives on o_y's actual
};

// The context-package step of every gate: IEEE 1164 logic, its only context package.
inline void context() {
  ieee::std_logic_1164_elaborate();
}

// P0's drive of o_y: the slot is written on every run, the kernel asked only on a change.
template <typename Arch> void drive(Arch& self, ieee::std_ulogic v) {
  ieee::drive_on_change(self.o_y.actual(), self.p0_area.o_y_driver, v);
}

// Registers P0 of a gate record: a sensitized process with the record as its context, the
// driver of o_y's actual with initial value 'U', then the sensitivity to each input in order.
template <typename Arch>
void register_output_process(Arch& self, const kernel::type_info& p0_info,
                             kernel::process_body body, std::span<kernel::signal* const> inputs) {
  kernel::simulator& k = kernel::sim();
  k.register_sensitized(p0_info, self.head, body, &self);
  self.p0_area.o_y_driver = ieee::std_ulogic::U;
  k.register_driver(self.o_y.actual(), ieee::bytes(&self.p0_area.o_y_driver));
  for (kernel::signal* input : inputs) k.register_sensitivity(*input);
}

// The instance step a parent runs for a gate instance statement: allocates and links the
// record through b, runs the context step, binds the ports to the actuals in declaration
// order (bind), gives o_y's actual the driving and last value 'U' (the out port's default),
// then elaborates the child through b.
template <typename Arch, typename Bind>
Arch& instantiate(kernel::instance& parent, kernel::instance_entry& entry,
                  const kernel::type_info& statement, const kernel::binding& b, Bind bind) {
  kernel::instance& child = kernel::allocate_child(parent, entry, statement, b);
  context();
  Arch& self = kernel::record_as<Arch>(child);
  bind(self);
  kernel::simulator::init_driving_value(self.o_y.actual(), ieee::code(ieee::std_ulogic::U));
  kernel::elaborate_child(child, b);
  return self;
}

// The instance steps of the gates with ports (i_a, o_y) and with ports (i_a, i_b, o_y): what
// a gate's header names as its own instance step.
template <typename Arch>
Arch& one_input_instance(kernel::instance& parent, kernel::instance_entry& entry,
                         const kernel::type_info& statement, const kernel::binding& b,
                         const ieee::logic_port& i_a, const ieee::logic_port& o_y) {
  return instantiate<Arch>(parent, entry, statement, b, [&](Arch& self) {
    self.i_a.bind(i_a);
    self.o_y.bind(o_y);
  });
}
template <typename Arch>
Arch& two_input_instance(kernel::instance& parent, kernel::instance_entry& entry,
                         const kernel::type_info& statement, const kernel::binding& b,
                         const ieee::logic_port& i_a, const ieee::logic_port& i_b,
                         const ieee::logic_port& o_y) {
  return instantiate<Arch>(parent, entry, statement, b, [&](Arch& self) {
    self.i_a.bind(i_a);
    self.i_b.bind(i_b);
    self.o_y.bind(o_y);
  });
}

} // namespace riscv::gate
