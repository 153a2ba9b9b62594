// The lock of a protected object: re-entrant for the process that holds it.
#pragma once

namespace kernel {

class process;

class protected_lock {
public:
  // Entering a lock that another process holds is an internal error: nothing ever waits.
  void enter();
  void leave();
  bool held() const { return depth_ > 0; }
  unsigned depth() const { return depth_; }

private:
  const process* owner_ = nullptr;  // the holder; null for code outside any process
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
