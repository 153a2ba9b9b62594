// Clears every package's elaborated flag, so that one test binary can elaborate several designs.
#pragma once

#include "kernel/elaboration.h"

namespace kernel {

// The test side of elaboration_flag: programs never clear a flag.
class elaboration_flag_access {
public:
  static void clear_all() {
    for (elaboration_flag* f = elaboration_flag::first(); f != nullptr; f = f->next_) {
      f->set_ = false;
    }
  }
};

} // namespace kernel

namespace test_support {

inline void clear_elaboration_flags() {
  kernel::elaboration_flag_access::clear_all();
}

} // namespace test_support
