#include "kernel/simulator.h"
#include "kernel/delta_cycles.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "kernel/elaboration.h"
#include "kernel/lock.h"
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

// --- elaboration -----------------------------------------------------------------------------

void* simulator::allocate_zeroed(std::size_t size) {
  blocks_.push_back(std::make_unique<std::byte[]>(size == 0 ? 1 : size)); // value-initialised
  return blocks_.back().get();
}

void simulator::register_top(std::size_t package_capacity, const type_info& arch, instance& top) {
  top_ = &top;
  top_info_ = &arch;
  package_capacity_ = package_capacity;
  packages_.clear();
  packages_.reserve(package_capacity);
}

void simulator::register_package(const type_info& package) {
  if (packages_.size() >= package_capacity_) {
    fatal("package table full: no slot left for package " + std::string(package.name));
  }
  packages_.push_back(&package);
}

void simulator::apply_top_generics() {
  for (const std::string& o : generic_overrides_) {
    const std::string name = o.substr(0, o.find('='));
    // No top entity of this design has generics, so no name can be found.
    fatal("cannot find in top entity generic '" + name + "'");
  }
}

signal& simulator::create_signal(const type_info& info, const instance& owner,
                                 std::uint8_t* storage, resolution_fn resolve, bool one_passes) {
  auto s = std::make_unique<signal>();
  s->value_ = storage;
  s->driving_ = *storage;
  s->last_ = *storage;
  s->resolve_ = resolve;
  s->one_passes_ = one_passes;
  s->info_ = &info;
  s->instance_ = &owner;
  s->index_ = signals_.size();
  signals_.push_back(std::move(s));
  return *signals_.back();
}

process& simulator::register_process(const type_info& info, const instance& owner, task body) {
  auto p = std::make_unique<process>();
  p->form_ = process::kind::waiting;
  p->coroutine_ = body.release();
  p->body_ = &resume_coroutine;
  p->context_ = p.get();
  p->info_ = &info;
  p->instance_ = &owner;
  p->index_ = processes_.size();
  processes_.push_back(std::move(p));
  current_process_ = processes_.back().get();
  return *current_process_;
}

process& simulator::register_sensitized(const type_info& info, const instance& owner,
                                        process_body body, void* context) {
  auto p = std::make_unique<process>();
  p->form_ = process::kind::sensitized;
  p->body_ = body;
  p->context_ = context;
  p->info_ = &info;
  p->instance_ = &owner;
  p->index_ = processes_.size();
  processes_.push_back(std::move(p));
  current_process_ = processes_.back().get();
  return *current_process_;
}

// The update's shortcuts, derived from the signal's drivers and sensitivity so far.
void simulator::note_shape(signal& s) {
  s.sole_slot_ = s.drivers_.size() == 1 ? s.drivers_[0].slot : nullptr;
  s.passing_slot_ = s.one_passes_ || s.resolve_ == nullptr ? s.sole_slot_ : nullptr;
  const std::vector<process*>& on = s.sensitive_;
  s.sole_sensitive_ = on.size() == 1 ? on[0] : nullptr;
  // Two registrations of one process count as several: the loop then wakes it once.
  const bool pair = on.size() == 2 && on[0] != on[1];
  s.pair_[0] = pair ? on[0] : nullptr;
  s.pair_[1] = pair ? on[1] : nullptr;
  s.several_sensitive_ = on.size() > 1 && !pair;
  s.simple_slot_ = s.several_sensitive_ ? nullptr : s.passing_slot_;
  s.lone_slot_ = on.size() > 1 ? nullptr : s.passing_slot_;
}

void simulator::register_driver(signal& s, const std::uint8_t* slot) {
  if (current_process_ == nullptr) fatal("driver registered with no current process");
  s.drivers_.push_back({current_process_, slot});
  note_shape(s);
}

void simulator::register_sensitivity(signal& s) {
  if (current_process_ == nullptr) fatal("sensitivity registered with no current process");
  s.sensitive_.push_back(current_process_);
  note_shape(s);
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
  if (s.sole_slot_ != nullptr) {
    const std::uint8_t one = *s.sole_slot_;
    return s.resolve_ != nullptr ? s.resolve_(&one, 1) : one;
  }
  if (s.drivers_.empty()) return s.driving_;
  values_.clear();
  for (const driver& d : s.drivers_) values_.push_back(*d.slot);
  return s.resolve_ != nullptr ? s.resolve_(values_.data(), values_.size()) : values_.back();
}

template <bool Observed>
[[gnu::always_inline]] inline process** simulator::update_signals(signal* s, process** tail) {
  // Whether there is an observer is kept in a local: the byte stores to the values may alias
  // any member, which would force a reload for every signal. It is read again after every
  // call out of the kernel (resolution functions and the observer), which might change it.
  bool observed = Observed && observer_ != nullptr;
  do {
    signal* const next = s->next_active_;
    s->active_ = false;
    std::uint8_t v;
    if (s->passing_slot_ != nullptr) [[likely]] {
      v = *s->passing_slot_;
    } else {
      v = resolve(*s);
      observed = Observed && observer_ != nullptr;
    }
    const bool event = apply(*s, v);
    if (event) tail = wake_sensitive(*s, tail);
    if constexpr (Observed) {
      if (observed) {
        if (observer_ != nullptr) observer_->signal_updated(*s, event);
        observed = observer_ != nullptr;
      }
    }
    s = next;
  } while (s != nullptr);
  return tail;
}

// The rest of an active list without an observer, from its first signal that has no passing
// slot on: resolution functions are called from here.
[[gnu::noinline]] process** simulator::update_resolving(signal* s, process** tail) {
  return update_signals<false>(s, tail);
}

// The cycles with an observer, out of line: the common path stays small.
[[gnu::noinline]] void simulator::settle_observed() {
  settle_deltas<true>();
}

bool simulator::timed_wait(sim_time delay) {
  return wait_in_place(delay);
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
  for (std::size_t i = 0; i < processes_.size(); ++i) run_process<true>(*processes_[i]);
  for (;;) {
    settle();
    // The next time: resume every process whose wait ends then, first in, first out.
    if (wakes_ == wakes::single) {
      wakes_ = wakes::none;
      now_ = next_wake_.time;
      delta_ = 0;
      // The only process resumed at this time: its next wait may go on in place.
      in_place_ = next_wake_.proc;
      run_process<true>(*in_place_);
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
    for (process* p : running_) run_process<true>(*p);
    running_.clear();
  }
}

// --- processes, instances, locks, flags --------------------------------------------------------

std::string instance_path(const instance& inst) {
  if (inst.parent == nullptr || inst.parent->owner == nullptr) {
    std::string path(".");
    const type_info* arch = inst.info;
    if (arch != nullptr && arch->owner != nullptr) {
      path.append(arch->owner->name).append("(").append(arch->name).append(")");
    } else if (arch != nullptr) {
      path.append(arch->name);
    }
    return path;
  }
  std::string path = instance_path(*inst.parent->owner);
  path.append(".").append(inst.parent->info != nullptr ? inst.parent->info->name : "?");
  return path;
}

std::string process::path() const {
  return instance_path(*instance_) + "." + std::string(info_->name);
}

void* allocate_zeroed(std::size_t size) {
  return sim().allocate_zeroed(size);
}

instance& allocate_child(instance& owner, instance_entry& entry, const type_info& statement,
                         const binding& b) {
  entry.info = &statement;
  auto* child = static_cast<instance*>(allocate_zeroed(b.instance_size));
  entry.child = child;
  entry.owner = &owner;
  child->parent = &entry;
  return *child;
}

void elaborate_child(instance& child, const binding& b) {
  b.declare(child);
  b.statements(child);
  b.configure(child);
}

void protected_lock::held_by_another() {
  fatal("internal error: protected object lock is held by another process");
}

void protected_lock::left_unheld() {
  fatal("internal error: protected object lock left without being held");
}

namespace {
elaboration_flag*& flag_list() {
  static elaboration_flag* head = nullptr;
  return head;
}
} // namespace

void simulator::no_simulator() {
  fatal("no simulator: a kernel service was called outside a simulation");
}

void elaboration_flag::require_simulator() {
  if (!simulator::exists()) fatal("no simulator: a package was elaborated outside a simulation");
}

elaboration_flag::elaboration_flag() : next_(flag_list()) {
  flag_list() = this;
}

void clear_elaboration_flags_for_testing() {
  for (elaboration_flag* f = flag_list(); f != nullptr; f = f->next_) f->set_ = false;
}

} // namespace kernel
