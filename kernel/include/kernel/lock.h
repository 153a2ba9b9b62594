// The lock of a protected object: re-entrant for the process that holds it.
#pragma once

#include "kernel/simulator.h"

namespace kernel {

class protected_lock {
public:
  // Entering a lock that another process holds is an internal error: nothing ever waits.
  void enter() {
    const process* me = holder_now();
    if (depth_ > 0 && holder_ != me) held_by_another();
    holder_ = me;
    ++depth_;
  }
  void leave() {
    if (depth_ == 0) left_unheld();
    if (--depth_ == 0) holder_ = nullptr;
  }
  bool held() const { return depth_ > 0; }
  unsigned depth() const { return depth_; }

private:
  // The process that runs now, or null for code outside any process (elaboration, tests).
  static const process* holder_now() {
    const simulator* s = simulator::exists() ? &simulator::current() : nullptr;
    return s != nullptr && s->state() == simulator::phase::running ? s->current_process() : nullptr;
  }
  [[noreturn]] static void held_by_another();
  [[noreturn]] static void left_unheld();
  const process* holder_ = nullptr; // null for code outside any process
  unsigned depth_ = 0;              // nested entries by the holder
};

class lock_guard {
public:
  explicit lock_guard(protected_lock& l) : lock_(l) { lock_.enter(); }
  ~lock_guard() { lock_.leave(); }
  lock_guard(const lock_guard&) = delete;
  lock_guard& operator=(const lock_guard&) = delete;

private:
  protected_lock& lock_;
};

} // namespace kernel
