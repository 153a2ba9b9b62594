// Elaboration: the entry's top unit, child instances through their bindings, instance paths in
// messages, and the once-only elaborated flags of packages.
#pragma once

#include <cstddef>
#include <string>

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

// Zero-filled memory that lives as long as the simulator.
void* allocate_zeroed(std::size_t size);

// Allocates and links a child record through its binding: stores the statement's type
// information and the child in the entry (held by parent), and points the child's parent
// link at the entry.
instance& allocate_child(instance& parent, instance_entry& entry, const type_info& statement,
                         const binding& b);

// Runs the child's declaration, statement and configuration steps through its binding.
void elaborate_child(instance& child, const binding& b);

// The path of an instance in messages: ".top(arch)" then ".label" per level.
std::string instance_path(const instance& inst);

// A package's elaborated flag. Set first by the package's entry, never cleared in a program.
class elaboration_flag {
public:
  elaboration_flag();
  elaboration_flag(const elaboration_flag&) = delete;
  elaboration_flag& operator=(const elaboration_flag&) = delete;
  // True when the package is elaborated or being elaborated; otherwise sets the flag and
  // returns false, so the caller goes on to elaborate the package. A package elaborates into
  // the current simulator's design: with no simulator, or no top registered in it, a fatal
  // error that names what is missing, and the flag stays clear.
  bool test_and_set() {
    if (set_) return true;
    require_simulator();
    set_ = true;
    return false;
  }
  bool is_set() const { return set_; }

private:
  // Tests that elaborate several designs in one binary clear every flag through it.
  friend class elaboration_flag_access;
  static void require_simulator();
  static elaboration_flag*& first(); // the flag constructed last; the others follow next_
  bool set_ = false;
  elaboration_flag* next_;
};

} // namespace kernel
