/*
 * Elaborates a top-level unit into a zeroed instance record with no parent. The record is
 * registered with package standard, then the unit's context, top generics, declarations,
 * statements and configuration run in that order.
 */
#include "kernel/unit_entry.h"

#include "kernel/simulator.h"

namespace kernel {

instance& elaborate_top(const top_unit& top) {
  simulator& k = sim();
  auto& record = *static_cast<instance*>(k.allocate_zeroed(top.instance_size));
  record.parent = nullptr;
  k.register_top(package_table_slots, *top.arch, record);
  k.register_package(standard_package);
  top.context();
  k.apply_top_generics();
  top.declare(record);
  top.statements(record);
  top.configure(record);
  return record;
}

// The configure step for a unit that has nothing to configure.
void empty_configuration(instance&) {}

} // namespace kernel
