// Type information: the kernel's static description of libraries, packages, design units and
// the objects declared in them. Messages take their names from it; tests inspect it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kernel {

enum class info_kind : unsigned char {
  library,
  package,
  entity,
  architecture,
  port,
  signal,
  variable,
  constant,
  shared_variable,
  instance,
  process,
  protected_type,
  enumeration,
};

std::string_view kind_name(info_kind kind);

struct type_info {
  info_kind kind;                                  // what is described
  std::string_view name;                           // the declared name, as written in the design
  const type_info* owner = nullptr;                // library of a unit, entity of an architecture
  std::string_view type_name = {};                 // type of an object ("std_logic", "string")
  std::size_t offset = 0;                          // place of the object in its instance record
  std::span<const type_info* const> children = {}; // declarations, in declaration order
  std::span<const std::string_view> literals = {}; // literal names of an enumeration, by position
  std::string_view source_file = {};               // the unit's source file, where it has one
  unsigned char mode = 0;                          // for a port: 0 in, 1 out
  const void* address = nullptr; // a package object's value: packages have no record
};

// Settings that a design unit was built for; main refuses a unit that disagrees.
struct settings_descriptor {
  int edition;      // edition of the standard packages (2008)
  int integer_bits; // width of integer
  int time_bits;    // width of time
};

inline constexpr settings_descriptor kernel_settings{2008, 32, 64};

// The four design libraries of the system.
extern const type_info library_std;
extern const type_info library_ieee;
extern const type_info library_riscv;
extern const type_info library_work;

// The package of predefined types (std.standard): registered first by every entry.
extern const type_info standard_package;

} // namespace kernel
