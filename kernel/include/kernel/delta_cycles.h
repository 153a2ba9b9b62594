// The simulation cycle's hot path: the delta cycles of a time and the wait that runs them in
// place. In a header so that a process's loop can take its waits without a call.
#pragma once

#include "kernel/simulator.h"

namespace kernel {

template <bool Observed> [[gnu::always_inline]] inline void simulator::run_process(process& p) {
  current_process_ = &p;
  if constexpr (Observed) {
    if (observer_ != nullptr) observer_->process_ran(p);
  }
  p.body_(p.context_);
}

[[gnu::always_inline]] inline process** simulator::wake(process& p, process** tail) {
  if (p.queued_) return tail;
  // The link of the last process is left as it is: run() ends the list when it takes it.
  p.queued_ = true;
  *tail = &p;
  return &p.next_runnable_;
}

[[gnu::always_inline]] inline bool simulator::apply(signal& s, std::uint8_t v) {
  s.driving_ = v;
  std::uint8_t* const value = s.value_;
  if (v == *value) return false;
  s.last_ = *value;
  *value = v;
  return true;
}

[[gnu::always_inline]] inline process** simulator::wake_sensitive(const signal& s, process** tail) {
  if (process* const p = s.sole_sensitive_; p != nullptr) {
    tail = wake(*p, tail); // the common case: no loop over the list
  } else if (s.pair_[0] != nullptr) {
    tail = wake(*s.pair_[0], tail);
    tail = wake(*s.pair_[1], tail);
  } else if (s.several_sensitive_) [[unlikely]] {
    for (process* q : s.sensitive_) tail = wake(*q, tail);
  }
  return tail;
}

// update_signals without an observer, for as long as the driving values are in the passing
// slots. Nothing is called from here, so nothing the delta loop keeps in registers has to
// outlive a call: the loop saves and restores fewer of them.
[[gnu::always_inline]] inline process** simulator::update_passing(signal* s, process** tail) {
  do {
    if (s->passing_slot_ == nullptr) [[unlikely]]
      return update_resolving(s, tail);
    signal* const next = s->next_active_;
    s->active_ = false;
    if (apply(*s, *s->passing_slot_)) tail = wake_sensitive(*s, tail);
    s = next;
  } while (s != nullptr);
  return tail;
}

// Runs the processes that an event of s wakes when no more than two are sensitive, in the
// order the run list would hold them, without the list.
[[gnu::always_inline]] inline void simulator::run_woken(const signal& s) {
  if (process* const p = s.sole_sensitive_; p != nullptr) {
    run_process<false>(*p);
  } else if (s.pair_[0] != nullptr) {
    next_to_run_ = s.pair_[1];
    run_process<false>(*s.pair_[0]);
    run_process<false>(*next_to_run_);
  }
}

// Runs the run list of the cycle, which starts at run_head_, in its order.
template <bool Observed> [[gnu::always_inline]] inline void simulator::run_list() {
  for (process* p = run_head_; p != nullptr; p = next_to_run_) {
    next_to_run_ = p->next_runnable_;
    p->queued_ = false;
    run_process<Observed>(*p);
  }
}

template <bool Observed> [[gnu::always_inline]] inline void simulator::settle_deltas() {
  // Update the active signals, then run the processes that their events woke. Each list is
  // taken whole before it is walked, so what the walk queues goes to the next cycle.
  while (active_head_ != nullptr) {
    ++delta_;
    signal* const s = active_head_;
    signal** const end = active_tail_; // the last signal's link, left unset by assign
    active_head_ = nullptr;
    active_tail_ = head_link_;
    if constexpr (!Observed) {
      // The most common cycles: one signal or two, each taken from its sole driver and
      // waking no process, one, or two. With one event, its processes run at once.
      if (end == &s->next_active_) {
        if (s->simple_slot_ != nullptr) {
          s->active_ = false;
          if (apply(*s, *s->simple_slot_)) run_woken(*s);
          continue;
        }
      } else if (signal* const t = s->next_active_; // s is not the last, so its link is set
                 end == &t->next_active_ && s->simple_slot_ != nullptr &&
                 t->simple_slot_ != nullptr) {
        s->active_ = false;
        t->active_ = false;
        const bool on_s = apply(*s, *s->simple_slot_);
        const bool on_t = apply(*t, *t->simple_slot_);
        if (on_s && on_t) {
          // Two events: the processes of s, then those of t that s did not wake.
          if (s->lone_slot_ != nullptr && t->lone_slot_ != nullptr) {
            process* const first = s->sole_sensitive_;
            process* second = t->sole_sensitive_;
            if (first != nullptr) {
              if (second == first) second = nullptr;
              next_to_run_ = second; // kept across the run in the member, as the list is
              run_process<false>(*first);
              second = next_to_run_;
            }
            if (second != nullptr) run_process<false>(*second);
          } else if (s->pair_[0] != nullptr && s->pair_[0] == t->pair_[0] &&
                     s->pair_[1] == t->pair_[1]) {
            run_woken(*s); // the same two processes, such as two gates on the same inputs
          } else {
            *wake_sensitive(*t, wake_sensitive(*s, run_link_)) = nullptr;
            run_list<false>();
          }
        } else if (on_s) {
          run_woken(*s);
        } else if (on_t) {
          run_woken(*t);
        }
        continue;
      }
    }
    *end = nullptr; // ends the list
    // The processes to run, in the order the events woke them; wake leaves the last link, so
    // the list is ended here.
    if constexpr (Observed) {
      *update_signals<true>(s, run_link_) = nullptr;
    } else {
      *update_passing(s, run_link_) = nullptr;
    }
    run_list<Observed>();
  }
}

[[gnu::always_inline]] inline void simulator::settle() {
  if (observer_ != nullptr) [[unlikely]] {
    settle_observed();
  } else {
    settle_deltas<false>();
  }
}

[[gnu::always_inline]] inline bool simulator::wait_in_place(sim_time delay) {
  schedule_resume(delay);
  // What run() would do once this process suspends: the delta cycles of now, then the step
  // to the next time. A process run during these cycles is not this one, so it gets no wait
  // in place of its own.
  if (current_process_ != in_place_) return false;
  settle();
  // Only if this wait is the one pending is the next step this process's resumption. It is
  // while there is a single one: a wait started during the cycles would have joined it in the
  // heap, and nothing takes a wake before the next time step.
  if (wakes_ != wakes::single) [[unlikely]]
    return false;
  wakes_ = wakes::none;
  now_ = next_wake_.time;
  delta_ = 0;
  current_process_ = next_wake_.proc; // this process
  if (observer_ != nullptr) [[unlikely]]
    observer_->process_ran(*current_process_);
  return true;
}

} // namespace kernel
