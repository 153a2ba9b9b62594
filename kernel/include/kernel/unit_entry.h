// Program start-up: the description of a top unit and the elaboration entry of every program.
#pragma once

#include <cstddef>
#include <type_traits>

#include "kernel/instance.h"
#include "kernel/type_info.h"

namespace kernel {

// Slots of the package table that the entry hands to the kernel with the top. Every program
// fills exactly these seven.
inline constexpr std::size_t package_table_slots = 7;

// What the entry needs of the test bench at the top of a program. The entry calls these steps
// directly; the top entity's binding is never used.
struct top_unit {
  const type_info* arch;         // the top architecture's type information
  std::size_t instance_size;     // size of the top architecture's instance record
  void (*context)();             // the top's context-package step
  void (*declare)(instance&);    // declaration step: writes the record's info first
  void (*statements)(instance&); // statement step: registers the top's process last
  void (*configure)(instance&);  // configuration step: empty_configuration in this design
};

// The elaboration entry: allocates the top zero-filled with a null parent link, registers it
// with a package table of package_table_slots, registers the predefined types, runs the
// context-package step, applies the top generics, then the top's declaration, statement and
// configuration steps. Fatal errors propagate to the kernel's main. Returns the top record.
instance& elaborate_top(const top_unit& top);

// The instance record of type Record behind its header. A record starts with its instance
// header and is trivial and standard-layout, so zero-filled storage is a valid record and the
// header's address is the record's.
template <typename Record> Record& record_as(instance& inst) {
  static_assert(std::is_trivial_v<Record> && std::is_standard_layout_v<Record>);
  return *reinterpret_cast<Record*>(&inst);
}
template <typename Record> const Record& record_as(const instance& inst) {
  static_assert(std::is_trivial_v<Record> && std::is_standard_layout_v<Record>);
  return *reinterpret_cast<const Record*>(&inst);
}

} // namespace kernel
