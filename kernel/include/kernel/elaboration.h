// Once-only elaboration flags of packages.
#pragma once

namespace kernel {

// A package's elaborated flag. Set first by the package's entry, never cleared in a program.
class elaboration_flag {
public:
  elaboration_flag();
  // True when the package is elaborated or being elaborated; otherwise sets the flag and
  // returns false, so the caller goes on to elaborate the package.
  bool test_and_set() {
    if (set_) return true;
    set_ = true;
    return false;
  }
  bool is_set() const { return set_; }

private:
  friend void clear_elaboration_flags_for_testing();
  bool set_ = false;
  elaboration_flag* next_; // every flag of the program, for tests that elaborate again
};

// Clears every package's flag, so that one test binary can elaborate several designs.
void clear_elaboration_flags_for_testing();

} // namespace kernel
