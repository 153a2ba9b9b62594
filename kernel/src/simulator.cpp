#include "kernel/simulator.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>

#include "kernel/elaboration.h"
#include "kernel/messages.h"

namespace kernel {

simulator* simulator::current_ = nullptr;

simulator::simulator() : previous_(current_) {
  current_ = this;
}

simulator::~simulator() {
  processes_.clear(); // coroutine frames first: they may refer to instance records
  for (auto it = finalizers_.rbegin(); it != finalizers_.rend(); ++it) (*it)();
  current_ = previous_;
}

process::~process() {
  if (coroutine_) coroutine_.destroy();
}

// --- elaboration: signals, processes, drivers, sensitivities ------------------------------

signal& simulator::create_signal(const type_info& info, const instance& record,
                                 std::uint8_t* storage, resolution_fn resolve, bool one_passes) {
  auto s = std::make_unique<signal>();
  s->value_ = storage;
  s->driving_ = *storage;
  s->last_ = *storage;
  s->resolve_ = resolve;
  s->one_passes_ = one_passes;
  s->info_ = &info;
  s->instance_ = &record;
  s->index_ = signals_.size();
  signals_.push_back(std::move(s));
  return *signals_.back();
}

process& simulator::register_process(const type_info& info, const instance& record, task body) {
  auto p = std::make_unique<process>();
  p->form_ = process::kind::waiting;
  p->coroutine_ = body.release();
  p->body_ = &resume_coroutine;
  p->context_ = p.get();
  p->info_ = &info;
  p->instance_ = &record;
  p->index_ = processes_.size();
  processes_.push_back(std::move(p));
  current_process_ = processes_.back().get();
  return *current_process_;
}

process& simulator::register_sensitized(const type_info& info, const instance& record,
                                        process_body body, void* context) {
  auto p = std::make_unique<process>();
  p->form_ = process::kind::sensitized;
  p->body_ = body;
  p->context_ = context;
  p->info_ = &info;
  p->instance_ = &record;
  p->index_ = processes_.size();
  processes_.push_back(std::move(p));
  current_process_ = processes_.back().get();
  return *current_process_;
}

void simulator::register_driver(signal& s, const std::uint8_t* slot) {
  if (current_process_ == nullptr) fatal("driver registered with no current process");
  s.drivers_.push_back({current_process_, slot});
  const bool passes = s.drivers_.size() == 1 && (s.one_passes_ || s.resolve_ == nullptr);
  s.passing_slot_ = passes ? slot : nullptr;
}

void simulator::register_sensitivity(signal& s) {
  if (current_process_ == nullptr) fatal("sensitivity registered with no current process");
  s.sensitive_.push_back(current_process_);
  current_process_->sensitive_ = true;
}

// --- run time ----------------------------------------------------------------------------------

void simulator::schedule_in_heap(sim_time time) {
  if (wakes_ == wakes::single) {
    next_wake_.sequence = sequence_++; // older than the new wake, so numbered first
    timed_.push_back(next_wake_);      // a single wait is a heap already
    wakes_ = wakes::heap;
  }
  timed_.push_back({time, sequence_++, current_process_});
  std::push_heap(timed_.begin(), timed_.end(), later);
}

void wait_forever_awaiter::await_suspend(std::coroutine_handle<>) const noexcept {
  // Nothing is scheduled: the process never resumes.
  if (process* p = sim().current_process()) p->finished_ = true;
}

void simulator::resume_coroutine(void* context) {
  process& p = *static_cast<process*>(context);
  if (!p.coroutine_ || p.coroutine_.done()) return;
  p.coroutine_.resume();
  if (p.coroutine_.done()) {
    p.finished_ = true;
    auto h = task::handle_type::from_address(p.coroutine_.address());
    if (h.promise().failure) std::rethrow_exception(h.promise().failure);
  }
}

std::uint8_t simulator::resolve(signal& s) {
  if (s.drivers_.empty()) return s.driving_;
  values_.clear();
  for (const driver& d : s.drivers_) values_.push_back(*d.slot);
  return s.resolve_ != nullptr ? s.resolve_(values_.data(), values_.size()) : values_.back();
}

void simulator::run_process(process& p, observer* watcher) {
  current_process_ = &p;
  if (watcher != nullptr) watcher->process_ran(p);
  p.body_(p.context_);
}

// The delta cycles of the current time, for run() and for the wait in place alike.
[[gnu::always_inline]] inline void simulator::settle() {
  // The observer that the cycles start with: set_observer takes effect from the next settle.
  observer* const watcher = observer_;
  while (active_head_ != nullptr) {
    ++delta_;
    // The cycle takes the active list whole: what its processes assign goes to the next one.
    signal* s = active_head_;
    *active_tail_ = nullptr;
    active_head_ = nullptr;
    active_tail_ = &active_head_;
    // The processes that the cycle's events wake, in the order of waking, each once.
    process* run_head = nullptr;
    process** run_tail = &run_head;
    for (; s != nullptr; s = s->next_active_) {
      s->active_ = false;
      const std::uint8_t v = s->passing_slot_ != nullptr ? *s->passing_slot_ : resolve(*s);
      s->driving_ = v;
      const bool event = v != *s->value_;
      if (event) {
        s->last_ = *s->value_;
        *s->value_ = v;
        for (process* p : s->sensitive_) {
          if (p->queued_) continue;
          p->queued_ = true;
          *run_tail = p;
          run_tail = &p->next_runnable_;
        }
      }
      if (watcher != nullptr) watcher->signal_updated(*s, event);
    }
    *run_tail = nullptr;
    for (process* p = run_head; p != nullptr;) {
      process* const next = p->next_runnable_;
      p->queued_ = false;
      run_process(*p, watcher);
      p = next;
    }
  }
}

process& simulator::take_single_wake() {
  wakes_ = wakes::none;
  now_ = next_wake_.time;
  delta_ = 0;
  return *next_wake_.proc;
}

// The wait in place: what run() would do once the process suspends, done here so that the
// process goes on without suspending: the delta cycles of now, then the step to the next
// time, which resumes this process. It is the same as suspending while
// - the process is in_place_: run() resumed it alone at this time, so nothing else of this
//   time is left to run but the delta cycles;
// - it is sensitive to no signal, so the delta cycles run here never run it while it waits;
// - after the cycles, the only pending wake is its own: a wait that another process started
//   in them would have joined it in the heap, and the heap's step is run()'s.
// Otherwise the process suspends and run() does the rest. SimulationCycle's
// WaitsThatEndInPlaceKeepEveryStep and ASensitiveProcessDoesNotWaitInPlace check both sides.
bool simulator::wait_in_place(sim_time delay) {
  schedule_resume(delay);
  if (current_process_ != in_place_) return false;
  settle();
  if (wakes_ != wakes::single) return false;
  assert(next_wake_.proc == in_place_ && !in_place_->sensitive_);
  process& p = take_single_wake();
  current_process_ = &p;
  if (observer_ != nullptr) observer_->process_ran(p);
  return true;
}

void simulator::run() {
  // However the run ends, normally or by a fatal error, the simulator is finished after it.
  struct finish_guard {
    simulator& s;
    int exceptions = std::uncaught_exceptions();
    ~finish_guard() {
      if (std::uncaught_exceptions() > exceptions) s.failed_process_ = s.current_process_;
      s.phase_ = phase::finished;
      s.current_process_ = nullptr;
      s.in_place_ = nullptr;
    }
  };
  finish_guard guard{*this};
  phase_ = phase::running;
  now_ = 0;
  delta_ = 0;
  // Initialisation: every process once, in table order.
  for (std::size_t i = 0; i < processes_.size(); ++i) run_process(*processes_[i], observer_);
  for (;;) {
    settle();
    // The next time: resume every process whose wait ends then, first in, first out.
    if (wakes_ == wakes::single) {
      process& p = take_single_wake();
      // The only process resumed at this time: its next waits may end in place.
      in_place_ = p.sensitive_ ? nullptr : &p;
      run_process(p, observer_);
      in_place_ = nullptr;
      continue;
    }
    if (wakes_ == wakes::none) break;
    now_ = timed_.front().time;
    delta_ = 0;
    while (!timed_.empty() && timed_.front().time == now_) {
      running_.push_back(timed_.front().proc);
      if (timed_.size() > 1) std::pop_heap(timed_.begin(), timed_.end(), later);
      timed_.pop_back();
    }
    if (timed_.empty()) wakes_ = wakes::none; // before the runs: their waits start anew
    for (process* p : running_) run_process(*p, observer_);
    running_.clear();
  }
}

std::string process::path() const {
  return instance_path(*instance_) + "." + std::string(info_->name);
}

void simulator::no_simulator() {
  fatal("no simulator: a kernel service was called outside a simulation");
}

} // namespace kernel
