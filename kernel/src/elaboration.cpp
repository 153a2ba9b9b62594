/*
 * Builds the design's instance tree: elaborate_top creates the zero-filled top record and
 * registers it with the simulator before any package, because register_package and
 * apply_top_generics refuse to run without a top. Children are allocated the same way, linked to
 * their parent through an instance_entry, then elaborated by their binding's declaration,
 * statement and configuration steps in that order. instance_path follows those entry links upward
 * to name an instance. Elaboration flags add themselves to one static list when constructed.
 */
#include "kernel/elaboration.h"

#include "kernel/messages.h"
#include "kernel/simulator.h"

namespace kernel {

// --- the top and the package registry ----------------------------------------------------------

instance& elaborate_top(const top_unit& top) {
  simulator& k = sim();
  auto& record = *static_cast<instance*>(k.allocate_zeroed(top.instance_size));
  // A null parent link is what makes instance_path treat this record as the root.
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

void empty_configuration(instance&) {}

void* simulator::allocate_zeroed(std::size_t size) {
  // A zero size still gets one byte, so each call returns a distinct block; blocks_ keeps every
  // block alive.
  blocks_.push_back(std::make_unique<std::byte[]>(size == 0 ? 1 : size)); // value-initialised
  return blocks_.back().get();
}

void simulator::register_top(std::size_t package_capacity, const type_info& arch, instance& top) {
  top_ = &top;
  top_info_ = &arch;
  package_capacity_ = package_capacity;
  // A second top starts the package table again, empty.
  packages_.clear();
  packages_.reserve(package_capacity);
}

void simulator::register_package(const type_info& package) {
  // The package table comes with the top: without one, the table is not full but missing.
  if (top_ == nullptr) {
    fatal("no top: package " + std::string(package.name) +
          " was registered before the design's top");
  }
  // With package_table_slots of 7, the eighth registration is fatal.
  if (packages_.size() >= package_capacity_) {
    fatal("package table full: no slot left for package " + std::string(package.name));
  }
  packages_.push_back(&package);
}

void simulator::apply_top_generics() {
  if (top_ == nullptr) fatal("no top: top generics were applied before the design's top");
  for (const std::string& o : generic_overrides_) {
    // The name is the text before '='; an override without '=' is reported whole. The first
    // override ends the run.
    const std::string name = o.substr(0, o.find('='));
    // No top entity of this design has generics, so no name can be found.
    fatal("cannot find in top entity generic '" + name + "'");
  }
}

// --- child instances and their paths -----------------------------------------------------------

void* allocate_zeroed(std::size_t size) {
  return sim().allocate_zeroed(size);
}

instance& allocate_child(instance& parent, instance_entry& entry, const type_info& statement,
                         const binding& b) {
  entry.info = &statement;
  auto* child = static_cast<instance*>(allocate_zeroed(b.instance_size));
  entry.child = child;
  entry.holder = &parent;
  // The child points back to its entry, and the entry to the holder, which is the chain that
  // instance_path climbs.
  child->parent = &entry;
  return *child;
}

void elaborate_child(instance& child, const binding& b) {
  b.declare(child);
  b.statements(child);
  b.configure(child);
}

std::string instance_path(const instance& inst) {
  // A root is named "." plus owner(arch), e.g. ".tb(sim)", so a child labelled u1 under it is
  // ".tb(sim).u1".
  if (inst.parent == nullptr || inst.parent->holder == nullptr) {
    std::string path(".");
    const type_info* arch = inst.info;
    if (arch != nullptr && arch->owner != nullptr) {
      path.append(arch->owner->name).append("(").append(arch->name).append(")");
    } else if (arch != nullptr) {
      path.append(arch->name);
    }
    return path;
  }
  std::string path = instance_path(*inst.parent->holder);
  path.append(".").append(inst.parent->info != nullptr ? inst.parent->info->name : "?");
  return path;
}

// --- once-only flags ---------------------------------------------------------------------------

elaboration_flag*& elaboration_flag::first() {
  static elaboration_flag* head = nullptr;
  return head;
}

elaboration_flag::elaboration_flag() : next_(first()) {
  // Each new flag becomes the head, so the list runs from the newest flag to the oldest.
  first() = this;
}

void elaboration_flag::require_simulator() {
  if (!simulator::exists()) fatal("no simulator: a package was elaborated outside a simulation");
  if (simulator::current().top() == nullptr) {
    fatal("no top: a package was elaborated before the design's top was registered");
  }
}

} // namespace kernel
