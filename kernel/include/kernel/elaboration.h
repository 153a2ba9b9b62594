// Once-only elaboration flags of packages.
#pragma once

namespace kernel {

// A package's elaborated flag. Set first by the package's entry, never cleared in a program.
class elaboration_flag {
public:
  elaboration_flag();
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
  friend void clear_elaboration_flags_for_testing();
  static void require_simulator();
  bool set_ = false;
  elaboration_flag* next_; // every flag of the program, for tests that elaborate again
};

// Clears every package's flag, so that one test binary can elaborate several designs.
void clear_elaboration_flags_for_testing();

} // namespace kernel
