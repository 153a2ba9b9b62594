// The simulator: elaboration registry, process and signal tables, and the simulation cycle.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kernel/instance.h"
#include "kernel/process.h"
#include "kernel/signal.h"
#include "kernel/time.h"
#include "kernel/type_info.h"

namespace kernel {

// Test aid: told what the kernel does, delta by delta. Not used by the programs.
class observer {
public:
  virtual ~observer() = default;
  virtual void process_ran(const process&) {}
  // A signal's update in the current delta cycle; event tells whether its value changed.
  virtual void signal_updated(const signal&, bool /*event*/) {}
};

class simulator {
public:
  enum class phase : unsigned char { elaborating, running, finished };

  // The new simulator becomes the current one until it is destroyed.
  simulator();
  ~simulator();
  simulator(const simulator&) = delete;
  simulator& operator=(const simulator&) = delete;

  // The current simulator. The design's kernel calls go to it; with none, a fatal error.
  static simulator& current() {
    if (current_ == nullptr) [[unlikely]]
      no_simulator();
    return *current_;
  }
  static bool exists() { return current_ != nullptr; }

  // --- elaboration -------------------------------------------------------------------------
  void* allocate_zeroed(std::size_t size);
  // An object built in zero-filled memory that lives as long as the simulator; its
  // destructor runs when the simulator ends (the design itself never destroys it).
  template <typename T, typename... Args> T* construct_zeroed(Args&&... args) {
    T* obj = new (allocate_zeroed(sizeof(T))) T(std::forward<Args>(args)...);
    finalizers_.push_back([obj] { obj->~T(); });
    return obj;
  }
  void register_top(std::size_t package_capacity, const type_info& arch, instance& top);
  // Adds the package to the table that register_top gave. Before a top, or past the table's
  // capacity, a fatal error that says which.
  void register_package(const type_info& package);
  // Generic overrides from the command line, as NAME=VALUE; applied by apply_top_generics.
  void set_generic_overrides(std::vector<std::string> overrides) {
    generic_overrides_ = std::move(overrides);
  }
  // Applies the overrides to the top. No top has generics: any override is a fatal error, and
  // so is a call before a top is registered.
  void apply_top_generics();
  // one_passes: resolve gives the value of a sole driver unchanged, so the kernel need not
  // call it for a signal with one driver.
  signal& create_signal(const type_info& info, const instance& record, std::uint8_t* storage,
                        resolution_fn resolve, bool one_passes = false);
  // Sets the driving and the last value only; the effective value is not touched.
  static void init_driving_value(signal& s, std::uint8_t value) {
    s.driving_ = value;
    s.last_ = value;
  }
  process& register_process(const type_info& info, const instance& record, task body);
  process& register_sensitized(const type_info& info, const instance& record, process_body body,
                               void* context);
  // The current process drives s; the slot's content now is the driver's initial value.
  void register_driver(signal& s, const std::uint8_t* slot);
  // The current process runs on every event of s.
  void register_sensitivity(signal& s);

  // --- run time ----------------------------------------------------------------------------
  // Direct assignment: the signal is updated from its drivers' slots in the next delta cycle.
  void assign(signal& s) {
    if (!s.active_) {
      // The link of the last signal is left as it is: run() ends the list when it takes it.
      s.active_ = true;
      *active_tail_ = &s;
      active_tail_ = &s.next_active_;
    }
  }
  // Resumes the current process at now + delay (saturating), after every delta of now.
  void schedule_resume(sim_time delay) {
    const sim_time time = saturating_add(now_, delay);
    // The usual case, one process waiting at a time, needs no heap. Its wake takes a
    // sequence number only if it joins the heap: it is then the oldest one there.
    if (wakes_ == wakes::none) [[likely]] {
      next_wake_.time = time;
      next_wake_.proc = current_process_;
      wakes_ = wakes::single;
    } else {
      schedule_in_heap(time);
    }
  }
  // Runs every process once in table order, then the simulation cycle until nothing is
  // scheduled. Fatal errors propagate as fatal_error.
  void run();

  // --- inspection --------------------------------------------------------------------------
  sim_time now() const { return now_; }
  // The delta cycle at the current time: 0 for the first cycle at a time.
  std::uint64_t delta() const { return delta_; }
  phase state() const { return phase_; }
  // The process that runs now, or during elaboration the one registered last.
  process* current_process() const { return current_process_; }
  // The process whose fatal error ended the run, or null.
  process* failed_process() const { return failed_process_; }
  const instance* top() const { return top_; }
  const type_info* top_info() const { return top_info_; }
  std::span<const type_info* const> packages() const { return packages_; }
  std::size_t process_count() const { return processes_.size(); }
  process& process_at(std::size_t i) const { return *processes_[i]; }
  std::size_t signal_count() const { return signals_.size(); }
  signal& signal_at(std::size_t i) const { return *signals_[i]; }
  // Told of every process run and signal update from now on; null for none. Set before run():
  // a delta cycle under way keeps the observer it started with.
  void set_observer(observer* o) { observer_ = o; }

private:
  struct timed_wake {
    sim_time time;
    std::uint64_t sequence; // keeps equal times first in, first out
    process* proc;
  };
  // The heap order of timed_: the earliest time on top, equal times first in, first out.
  static bool later(const timed_wake& a, const timed_wake& b) {
    return a.time != b.time ? a.time > b.time : a.sequence > b.sequence;
  }
  // Where the pending timed waits are: none, the only one in next_wake_, or all in timed_.
  enum class wakes : unsigned char { none, single, heap };
  friend struct wait_for;
  void schedule_in_heap(sim_time time);
  // The timed wait of the current process, for its awaiter: schedules its resumption at
  // now + delay, and returns true when the wait is over already (the wait in place).
  bool wait_in_place(sim_time delay);
  // The only pending wake becomes the current time; returns its process, not yet run.
  process& take_single_wake();
  // Runs p, watcher (the observer, or null) told first.
  void run_process(process& p, observer* watcher);
  // The body of every process with waits: resumes its frame (p is the process).
  static void resume_coroutine(void* p);
  // The delta cycles at the current time, until no signal is active.
  void settle();
  // The driving value of s from its drivers, for every signal without a passing slot.
  std::uint8_t resolve(signal& s);

  static simulator* current_;
  [[noreturn]] static void no_simulator();
  simulator* previous_;

  phase phase_ = phase::elaborating;
  sim_time now_ = 0;
  std::uint64_t delta_ = 0;
  process* current_process_ = nullptr;
  process* failed_process_ = nullptr;
  // The process that the step to a new time resumed alone, while it runs, if it is sensitive
  // to no signal: its timed waits may end in place (wait_in_place). Null otherwise.
  process* in_place_ = nullptr;

  const instance* top_ = nullptr;
  const type_info* top_info_ = nullptr;
  std::size_t package_capacity_ = 0;
  std::vector<const type_info*> packages_;
  std::vector<std::string> generic_overrides_;

  std::vector<std::unique_ptr<process>> processes_;
  std::vector<std::unique_ptr<signal>> signals_;
  std::vector<std::unique_ptr<std::byte[]>> blocks_; // zero-filled records, freed at the end
  std::vector<std::function<void()>> finalizers_;    // destructors of constructed objects

  // Signals to update in the next delta cycle, first assigned first, linked through the
  // signals themselves: queuing one costs no allocation and no capacity check.
  signal* active_head_ = nullptr;
  signal** active_tail_ = &active_head_; // the link the next active signal goes into
  std::vector<process*> running_;        // the processes resumed at a new time
  std::vector<std::uint8_t> values_;     // driver values gathered for resolution
  // The pending timed waits: the only one in next_wake_ while there is just one (then timed_
  // is empty), otherwise all of them in timed_, a heap ordered by (time, sequence).
  wakes wakes_ = wakes::none;
  timed_wake next_wake_{};
  std::vector<timed_wake> timed_;
  std::uint64_t sequence_ = 0;
  observer* observer_ = nullptr;
};

inline simulator& sim() {
  return simulator::current();
}

// The awaitables of a process with waits.
// A timed wait: the process resumes at now + delay, after every delta cycle of now. Where
// the kernel can, it runs that time in place and the wait ends without suspending.
struct wait_for {
  sim_time delay;
  bool await_ready() const { return sim().wait_in_place(delay); }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

struct wait_forever_awaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept;
  void await_resume() const noexcept {}
};
inline wait_forever_awaiter wait_forever() {
  return {};
}

} // namespace kernel
