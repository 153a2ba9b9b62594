// What tests and the fuzzer look at inside a file_reader_t: its open state, its current line
// and its lock. In the build tree only, never installed.
#pragma once

#include "fenlock/fenlock.h"
#include "kernel/lock.h"
#include "kernel/textio.h"

namespace fenlock {

class file_reader_inspector {
public:
  static bool is_open(const file_reader_t& r) { return r.is_open_; }
  // What is left of the current data line; null when there is none. The fields that the line
  // scan has taken are taken off the line first, as the next general step would.
  static const kernel::line* current_line(file_reader_t& r) {
    kernel::lock_guard guard(r.lock_);
    r.settle_plain_line();
    return r.has_line_ ? &r.current_line_ : nullptr;
  }
  // The object's re-entrant lock, for callers that hold it across several operations.
  static kernel::protected_lock& lock(file_reader_t& r) { return r.lock_; }
};

} // namespace fenlock
