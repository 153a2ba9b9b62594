// Instance records, instance entries, ports and architecture bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kernel/type_info.h"

namespace kernel {

class signal;
struct instance_entry;

// The first fields of every instance record. Records are zero-filled when allocated, so
// every field that elaboration does not write reads as 0, false or null.
struct instance {
  const type_info* info;  // the architecture's type information
  instance_entry* parent; // the parent's entry for this instance; null in the top
};

// The part of a parent's record that belongs to one instance statement.
struct instance_entry {
  instance* child;       // the child's instance record
  const type_info* info; // the instance statement
  instance* holder;      // the record that holds this entry
};

// A port: the actual signal and its value storage. A port is never a signal of its own.
struct port {
  signal* sig;
  std::uint8_t* storage;
};

// An entity bound to its one architecture: a parent reaches the child only through this.
struct binding {
  std::size_t instance_size;
  void (*declare)(instance&);
  void (*statements)(instance&);
  void (*configure)(instance&);
};

// The configuration step of every architecture: the design instantiates entities directly
// and has no configurations, so there is nothing to do.
void empty_configuration(instance& inst);

// The binding of an entity to its one architecture Arch: Arch is the instance record, and its
// static declare and statements are the declaration and statement steps.
template <typename Arch> constexpr binding binding_of() {
  return {sizeof(Arch), &Arch::declare, &Arch::statements, &empty_configuration};
}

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
