/*
 * Gives each info_kind the word that messages print for it. Defines the shared type_info records
 * of the four libraries and of package standard, whose parent is library std.
 */
#include "kernel/type_info.h"

namespace kernel {

std::string_view kind_name(info_kind kind) {
  switch (kind) {
  case info_kind::library:
    return "library";
  case info_kind::package:
    return "package";
  case info_kind::entity:
    return "entity";
  case info_kind::architecture:
    return "architecture";
  case info_kind::port:
    return "port";
  case info_kind::signal:
    return "signal";
  case info_kind::variable:
    return "variable";
  case info_kind::constant:
    return "constant";
  case info_kind::shared_variable:
    return "shared variable";
  case info_kind::instance:
    return "instance";
  case info_kind::process:
    return "process";
  case info_kind::protected_type:
    return "protected type";
  case info_kind::enumeration:
    return "enumeration";
  }
  // Reached only for a value outside the listed enumerators, because the switch has no default.
  return "?";
}

const type_info library_std{info_kind::library, "std"};
const type_info library_ieee{info_kind::library, "ieee"};
const type_info library_riscv{info_kind::library, "riscv"};
const type_info library_work{info_kind::library, "work"};

// Other packages name their library the same way, as textio's record names library_std.
const type_info standard_package{info_kind::package, "standard", &library_std};

} // namespace kernel
