// Instance records, instance entries, ports and architecture bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  instance* owner;       // the record that holds this entry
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

// The path of an instance in messages: ".top(arch)" then ".label" per level.
std::string instance_path(const instance& inst);

// Zero-filled memory that lives as long as the simulator.
void* allocate_zeroed(std::size_t size);

// Allocates and links a child record through its binding: stores the statement's type
// information and the child in the entry, and points the child's parent link at the entry.
instance& allocate_child(instance& owner, instance_entry& entry, const type_info& statement,
                         const binding& b);

// Runs the child's declaration, statement and configuration steps through its binding.
void elaborate_child(instance& child, const binding& b);

} // namespace kernel
