// The simulation cycle: delta cycles, events, timed waits, initialisation order, run end.
#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <string>
#include <vector>

#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "test_support.h"

namespace {

using namespace kernel::literals;
using kernel::sim_time;

const kernel::type_info sig_a{kernel::info_kind::signal, "a"};
const kernel::type_info sig_b{kernel::info_kind::signal, "b"};
const kernel::type_info proc_p{kernel::info_kind::process, "P0"};
const kernel::type_info proc_q{kernel::info_kind::process, "P1"};

std::uint8_t last_driver_wins(const std::uint8_t* v, std::size_t n) {
  return v[n - 1];
}
std::uint8_t max_of(const std::uint8_t* v, std::size_t n) {
  std::uint8_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m = std::max(m, v[i]);
  return m;
}

// Records every update and process run as "time/delta:what".
struct recorder : kernel::observer {
  std::vector<std::string> log;
  void process_ran(const kernel::process& p) override { add("run " + std::string(p.info().name)); }
  void signal_updated(const kernel::signal& s, bool event) override {
    add((event ? "event " : "update ") + std::string(s.info().name) + "=" +
        std::to_string(s.effective()));
  }
  void add(const std::string& what) {
    auto& k = kernel::sim();
    log.push_back(std::to_string(k.now()) + "/" + std::to_string(k.delta()) + ":" + what);
  }
};

// What the processes themselves see, as "time/delta:what": the record that a run without
// an observer leaves too.
std::vector<std::string> runs;
void note(const std::string& what) {
  auto& k = kernel::sim();
  runs.push_back(std::to_string(k.now()) + "/" + std::to_string(k.delta()) + ":" + what);
}
// The body of a process that only notes its run, by its name.
void record_run(void*) {
  note(std::string(kernel::sim().current_process()->info().name));
}

// Every test of the cycle runs twice, with an observer and without one: the kernel takes the
// same loop either way, so what the processes see must be the same, and with the observer
// its record is checked as well.
class SimulationCycle : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { runs.clear(); }
  bool observed() const { return GetParam(); }
  // Runs k, observed by log when the test is the observed one.
  void run(kernel::simulator& k) {
    if (observed()) k.set_observer(&log);
    k.run();
  }
  // The observer's record, when there is one.
  void expect_log(const std::vector<std::string>& expected) const {
    if (observed()) {
      EXPECT_EQ(log.log, expected);
    }
  }
  void check_fanout(bool passing);
  recorder log;
};

// A small design: process P0 (with waits) drives a; the sensitized process P1 copies a to b.
struct copy_design {
  kernel::instance head{};
  std::uint8_t a = 0, b = 0;
  std::uint8_t a_slot = 0, b_slot = 0;
  kernel::signal* sa = nullptr;
  kernel::signal* sb = nullptr;
  std::vector<std::pair<sim_time, std::uint8_t>> script; // (delay before, value) for P0

  static void copy(void* ctx) {
    auto& d = *static_cast<copy_design*>(ctx);
    note("P1 a=" + std::to_string(d.a));
    d.b_slot = d.a;
    kernel::sim().assign(*d.sb);
  }
  static kernel::task driver(copy_design& d) {
    for (auto [delay, value] : d.script) {
      if (delay > 0) co_await kernel::wait_for{delay};
      note("P0 b=" + std::to_string(d.b));
      d.a_slot = value;
      kernel::sim().assign(*d.sa);
    }
    co_await kernel::wait_forever();
  }
  void elaborate(kernel::simulator& k) {
    sa = &k.create_signal(sig_a, head, &a, &last_driver_wins);
    sb = &k.create_signal(sig_b, head, &b, &last_driver_wins);
    k.register_sensitized(proc_q, head, &copy, this);
    k.register_driver(*sb, &b_slot);
    k.register_sensitivity(*sa);
    k.register_process(proc_p, head, driver(*this));
    k.register_driver(*sa, &a_slot);
  }
};

TEST_P(SimulationCycle, AssignmentTakesEffectOneDeltaLaterAndEventsOnlyOnChange) {
  test_support::fresh_kernel fk;
  copy_design d;
  d.script = {{0, 1}, {10_ns, 1}, {10_ns, 2}};
  d.elaborate(fk.sim());
  run(fk.sim());
  // P1 runs at initialisation and on a's two events, not on its update without one.
  EXPECT_EQ(runs,
            (std::vector<std::string>{"0/0:P1 a=0", "0/0:P0 b=0", "0/1:P1 a=1", "10000000/0:P0 b=1",
                                      "20000000/0:P0 b=1", "20000000/1:P1 a=2"}));
  expect_log({
      "0/0:run P1", // initialisation, in table order
      "0/0:run P0",
      "0/1:update b=0", // P1 assigned the unchanged 0: no event
      "0/1:event a=1",  // P0's assignment, one delta later
      "0/1:run P1",
      "0/2:event b=1",
      "10000000/0:run P0", // same value again: the signal is updated, without an event
      "10000000/1:update a=1",
      "20000000/0:run P0",
      "20000000/1:event a=2",
      "20000000/1:run P1",
      "20000000/2:event b=2",
  });
  EXPECT_EQ(fk.sim().now(), 20_ns);
  EXPECT_EQ(d.sa->last(), 1);
  EXPECT_EQ(d.sb->driving(), 2);
}

TEST_P(SimulationCycle, TimedWaitResumesOnlyAfterEveryDeltaOfItsTime) {
  test_support::fresh_kernel fk;
  copy_design d;
  // P0 assigns at time 0 and waits 1 fs: it must resume only after the chain a -> b settled.
  d.script = {{0, 1}, {1_fs, 3}};
  d.elaborate(fk.sim());
  run(fk.sim());
  EXPECT_EQ(runs, (std::vector<std::string>{"0/0:P1 a=0", "0/0:P0 b=0", "0/1:P1 a=1", "1/0:P0 b=1",
                                            "1/1:P1 a=3"}));
  EXPECT_EQ(d.b, 3);
}

// A process with waits that runs on b's events: it suspends until the first one, then waits
// 3 ns from inside those delta cycles, while P0 is waiting too.
struct watched_copy_design : copy_design {
  std::vector<std::string> watcher_log; // "time/delta" of the watcher's steps
  struct until_event {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };
  void note() {
    auto& k = kernel::sim();
    watcher_log.push_back(std::to_string(k.now()) + "/" + std::to_string(k.delta()));
  }
  static kernel::task watcher(watched_copy_design& d) {
    co_await until_event{};
    d.note();
    co_await kernel::wait_for{3_ns};
    d.note();
    co_await kernel::wait_forever();
  }
  void elaborate(kernel::simulator& k) {
    copy_design::elaborate(k);
    k.register_process(proc_w, head, watcher(*this));
    k.register_sensitivity(*sb);
  }
  static inline const kernel::type_info proc_w{kernel::info_kind::process, "P2"};
};

// While P0 is the only process waiting, its waits end without suspending; once the watcher
// starts a wait of its own during P0's delta cycles, P0 suspends and the two resume in time
// order. Every step is the one a suspended wait would give, with and without an observer.
TEST_P(SimulationCycle, WaitsThatEndInPlaceKeepEveryStep) {
  const std::vector<std::string> expected = {
      "0/0:run P1",
      "0/0:run P0",
      "0/0:run P2",
      "0/1:update b=0",
      "10000000/0:run P0",
      "10000000/1:event a=2",
      "10000000/1:run P1",
      "10000000/2:event b=2",
      "10000000/2:run P2", // starts its wait while P0's is pending
      "13000000/0:run P2",
      "20000000/0:run P0",
      "20000000/1:event a=3",
      "20000000/1:run P1",
      "20000000/2:event b=3",
      "20000000/2:run P2",
      "25000000/0:run P0", // the only one waiting: this wait and the next end in place
      "25000000/1:update a=3",
      "30000000/0:run P0",
      "30000000/1:event a=4",
      "30000000/1:run P1",
      "30000000/2:event b=4",
      "30000000/2:run P2",
  };
  test_support::fresh_kernel fk;
  watched_copy_design d;
  d.script = {{10_ns, 2}, {10_ns, 3}, {5_ns, 3}, {5_ns, 4}};
  d.elaborate(fk.sim());
  run(fk.sim());
  expect_log(expected);
  EXPECT_EQ(runs,
            (std::vector<std::string>{"0/0:P1 a=0", "10000000/0:P0 b=0", "10000000/1:P1 a=2",
                                      "20000000/0:P0 b=2", "20000000/1:P1 a=3", "25000000/0:P0 b=3",
                                      "30000000/0:P0 b=3", "30000000/1:P1 a=4"}));
  EXPECT_EQ(d.watcher_log, (std::vector<std::string>{"10000000/2", "13000000/0"}));
  EXPECT_EQ(fk.sim().now(), 30_ns);
  EXPECT_EQ(d.b, 4);
  EXPECT_EQ(d.sb->last(), 3);
  EXPECT_TRUE(fk.sim().process_at(1).finished());
}

// A fatal error of a process that runs during the delta cycles of a wait that ends in place
// ends the run, and the run names that process, not the waiting one.
TEST_P(SimulationCycle, AFatalErrorDuringAWaitInPlaceNamesItsOwnProcess) {
  test_support::fresh_kernel fk;
  struct failing_copy : copy_design {
    static void copy_or_fail(void* ctx) {
      auto& d = *static_cast<failing_copy*>(ctx);
      if (d.a == 3) throw kernel::fatal_error("copy failed", true);
      copy(ctx);
    }
  } d;
  d.script = {{10_ns, 2}, {10_ns, 3}, {10_ns, 4}};
  d.sa = &fk.sim().create_signal(sig_a, d.head, &d.a, &last_driver_wins);
  d.sb = &fk.sim().create_signal(sig_b, d.head, &d.b, &last_driver_wins);
  auto& copier = fk.sim().register_sensitized(proc_q, d.head, &failing_copy::copy_or_fail, &d);
  fk.sim().register_driver(*d.sb, &d.b_slot);
  fk.sim().register_sensitivity(*d.sa);
  fk.sim().register_process(proc_p, d.head, copy_design::driver(d));
  fk.sim().register_driver(*d.sa, &d.a_slot);
  EXPECT_THROW(run(fk.sim()), kernel::fatal_error);
  EXPECT_EQ(fk.sim().failed_process(), &copier);
  EXPECT_EQ(fk.sim().now(), 20_ns);
  EXPECT_EQ(d.b, 2);
}

// A process with waits that is also sensitive to a signal never waits in place: the delta
// cycles of its wait may run it, and running it there would resume its frame while the frame
// is still in the wait. Here the wait's own cycles give b an event, which runs the process
// at once, as a suspended wait lets it.
TEST_P(SimulationCycle, ASensitiveProcessDoesNotWaitInPlace) {
  test_support::fresh_kernel fk;
  struct sensitive_waiter : copy_design {
    static kernel::task waiter(sensitive_waiter& d) {
      co_await kernel::wait_for{5_ns}; // resumed alone at 5 ns: the only one waiting
      d.a_slot = 1;
      kernel::sim().assign(*d.sa);
      co_await kernel::wait_for{10_ns};
      note("W b=" + std::to_string(d.b));
      co_await kernel::wait_forever();
    }
  } d;
  auto& k = fk.sim();
  d.sa = &k.create_signal(sig_a, d.head, &d.a, &last_driver_wins);
  d.sb = &k.create_signal(sig_b, d.head, &d.b, &last_driver_wins);
  k.register_sensitized(proc_q, d.head, &copy_design::copy, &d);
  k.register_driver(*d.sb, &d.b_slot);
  k.register_sensitivity(*d.sa);
  k.register_process(proc_p, d.head, sensitive_waiter::waiter(d));
  k.register_driver(*d.sa, &d.a_slot);
  k.register_sensitivity(*d.sb);
  run(k);
  EXPECT_EQ(runs, (std::vector<std::string>{"0/0:P1 a=0", "5000000/1:P1 a=1", "5000000/2:W b=1"}));
  EXPECT_EQ(d.b, 1);
}

// A signal wakes every process sensitive to it once per event, in the order they became
// sensitive, whether it has one, two or more of them, and whether it is the only signal of
// its delta cycle or not; a process that two events of one cycle wake, or that is sensitive
// twice to one signal, runs once, where its first waking put it. passing: the signals' sole
// driver's value is taken as it is; otherwise it is resolved anew at every update.
void SimulationCycle::check_fanout(bool passing) {
  SCOPED_TRACE(passing ? "passing" : "resolved");
  test_support::fresh_kernel fk;
  auto& k = fk.sim();
  runs.clear();
  log.log.clear();
  struct fanout_design {
    kernel::instance head{};
    std::uint8_t values[4] = {}, slots[4] = {};
    kernel::signal* signals[4] = {};
    // Each step 10 ns after the last; only the signals whose value changes are assigned.
    static kernel::task drive(fanout_design& d) {
      // x, y, z, w: all but w change; then y alone; x alone; w alone.
      const std::uint8_t steps[4][4] = {{1, 1, 1, 0}, {1, 2, 1, 0}, {2, 2, 1, 0}, {2, 2, 1, 1}};
      for (const auto& step : steps) {
        co_await kernel::wait_for{10_ns};
        for (int i = 0; i < 4; ++i) {
          if (step[i] == d.slots[i]) continue;
          d.slots[i] = step[i];
          kernel::sim().assign(*d.signals[i]);
        }
      }
      co_await kernel::wait_forever();
    }
  } d;
  static const kernel::type_info signal_names[] = {{kernel::info_kind::signal, "x"},
                                                   {kernel::info_kind::signal, "y"},
                                                   {kernel::info_kind::signal, "z"},
                                                   {kernel::info_kind::signal, "w"}};
  static const kernel::type_info names[] = {
      {kernel::info_kind::process, "A"}, {kernel::info_kind::process, "B"},
      {kernel::info_kind::process, "C"}, {kernel::info_kind::process, "D"},
      {kernel::info_kind::process, "G"}, {kernel::info_kind::process, "H"}};
  for (int i = 0; i < 4; ++i) {
    // A sole driver's value passes last_driver_wins unchanged: when told so, the kernel
    // takes it as it is.
    d.signals[i] =
        &k.create_signal(signal_names[i], d.head, &d.values[i], &last_driver_wins, passing);
  }
  k.register_process(proc_p, d.head, fanout_design::drive(d));
  for (int i = 0; i < 4; ++i) k.register_driver(*d.signals[i], &d.slots[i]);
  kernel::signal *x = d.signals[0], *y = d.signals[1], *z = d.signals[2], *w = d.signals[3];
  // x: A and G; y: B, C and G; z: D alone; w: H, twice.
  const std::vector<std::vector<kernel::signal*>> inputs = {{x}, {y}, {y}, {z}, {x, y}, {w, w}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    k.register_sensitized(names[i], d.head, &record_run, nullptr);
    for (kernel::signal* input : inputs[i]) k.register_sensitivity(*input);
  }
  run(k);
  EXPECT_EQ(runs, (std::vector<std::string>{
                      "0/0:A", "0/0:B", "0/0:C", "0/0:D", "0/0:G", "0/0:H", // initialisation
                      "10000000/1:A", "10000000/1:G", "10000000/1:B", "10000000/1:C",
                      "10000000/1:D",                                 // x, y, z
                      "20000000/1:B", "20000000/1:C", "20000000/1:G", // y alone
                      "30000000/1:A", "30000000/1:G",                 // x alone
                      "40000000/1:H"}));                              // w alone
  EXPECT_EQ(d.values[0], 2);
  EXPECT_EQ(d.values[3], 1);
}

TEST_P(SimulationCycle, EventsWakeEachSensitiveProcessOnceInOrder) {
  check_fanout(true);
  check_fanout(false);
}

// A delta cycle with two active signals runs the processes their events wake in the order
// of the updates and, for each signal, of its sensitivity; a process that both wake runs
// once, where the first event put it. Checked for several sensitivities of the two signals,
// with both, one or neither changing, in both orders of assignment, against the rule itself.
TEST_P(SimulationCycle, TwoSignalsOfOneCycleWakeTheirProcessesOnceInOrder) {
  struct sensitivity {
    const char* name;
    // Processes 0 (A), 1 (B), 2 (C), which are registered in that order: a signal's list of
    // sensitive processes is in the order they registered.
    std::vector<int> on_s, on_t;
  };
  const sensitivity cases[] = {{"one process on both", {0}, {0}},
                               {"one each", {0}, {1}},
                               {"one on s only", {0}, {}},
                               {"one on t only", {}, {1}},
                               {"none", {}, {}},
                               {"a pair and one of it", {0, 1}, {0}},
                               {"one and a pair with it", {1}, {0, 1}},
                               {"two pairs sharing one", {0, 1}, {1, 2}},
                               {"the same pair on both", {0, 2}, {0, 2}},
                               {"pairs with the same first", {0, 1}, {0, 2}},
                               {"pairs with the same second", {0, 2}, {1, 2}}};
  // Each step: which signal is assigned first, then the new values of s and t. Both are
  // assigned at every step, changed or not.
  struct step {
    bool s_first;
    std::uint8_t s, t;
  };
  static const std::vector<step> steps = {{true, 1, 1},  {true, 2, 1},  {true, 2, 2}, {true, 2, 2},
                                          {false, 3, 3}, {false, 3, 4}, {false, 4, 4}};
  static const kernel::type_info names[] = {{kernel::info_kind::process, "A"},
                                            {kernel::info_kind::process, "B"},
                                            {kernel::info_kind::process, "C"}};
  for (const sensitivity& c : cases) {
    // The rule: at each step, the signals in the order they were assigned; for each one that
    // changes, its processes in order, each only once.
    std::vector<std::string> expected = {"0/0:A", "0/0:B", "0/0:C"};
    std::uint8_t s_now = 0, t_now = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const step& st = steps[i];
      std::vector<int> woken;
      const auto wake = [&woken](const std::vector<int>& on) {
        for (int p : on) {
          if (std::find(woken.begin(), woken.end(), p) == woken.end()) woken.push_back(p);
        }
      };
      const bool s_event = st.s != s_now, t_event = st.t != t_now;
      if (st.s_first) {
        if (s_event) wake(c.on_s);
        if (t_event) wake(c.on_t);
      } else {
        if (t_event) wake(c.on_t);
        if (s_event) wake(c.on_s);
      }
      s_now = st.s;
      t_now = st.t;
      for (int p : woken) {
        expected.push_back(std::to_string((i + 1) * 10'000'000) +
                           "/1:" + std::string(names[p].name));
      }
    }
    {
      SCOPED_TRACE(c.name);
      test_support::fresh_kernel fk;
      auto& k = fk.sim();
      runs.clear();
      struct two_signals {
        kernel::instance head{};
        std::uint8_t values[2] = {}, slots[2] = {};
        kernel::signal* signals[2] = {};
        static kernel::task drive(two_signals& d) {
          for (const step& st : steps) {
            co_await kernel::wait_for{10_ns};
            d.slots[0] = st.s;
            d.slots[1] = st.t;
            kernel::sim().assign(*d.signals[st.s_first ? 0 : 1]);
            kernel::sim().assign(*d.signals[st.s_first ? 1 : 0]);
          }
          co_await kernel::wait_forever();
        }
      } d;
      d.signals[0] = &k.create_signal(sig_a, d.head, &d.values[0], &last_driver_wins, true);
      d.signals[1] = &k.create_signal(sig_b, d.head, &d.values[1], &last_driver_wins, true);
      k.register_process(proc_p, d.head, two_signals::drive(d));
      k.register_driver(*d.signals[0], &d.slots[0]);
      k.register_driver(*d.signals[1], &d.slots[1]);
      for (int p = 0; p < 3; ++p) {
        k.register_sensitized(names[p], d.head, &record_run, nullptr);
        for (int q : c.on_s) {
          if (q == p) k.register_sensitivity(*d.signals[0]);
        }
        for (int q : c.on_t) {
          if (q == p) k.register_sensitivity(*d.signals[1]);
        }
      }
      run(k);
      EXPECT_EQ(runs, expected);
      EXPECT_EQ(d.values[0], 4);
      EXPECT_EQ(d.values[1], 4);
      EXPECT_EQ(d.signals[0]->last(), 3);
      EXPECT_EQ(d.signals[1]->last(), 3);
    }
  }
}

TEST_P(SimulationCycle, SeveralDriversAreResolvedTogether) {
  test_support::fresh_kernel fk;
  kernel::instance head{};
  std::uint8_t value = 0, slot1 = 0, slot2 = 0;
  auto& k = fk.sim();
  auto& s = k.create_signal(sig_a, head, &value, &max_of);
  static std::uint8_t* slots[2];
  static kernel::signal* sig;
  slots[0] = &slot1;
  slots[1] = &slot2;
  sig = &s;
  k.register_sensitized(
      proc_p, head,
      [](void*) {
        *slots[0] = 4;
        kernel::sim().assign(*sig);
      },
      nullptr);
  k.register_driver(s, &slot1);
  k.register_sensitized(
      proc_q, head,
      [](void*) {
        *slots[1] = 6;
        kernel::sim().assign(*sig);
      },
      nullptr);
  k.register_driver(s, &slot2);
  ASSERT_EQ(s.drivers().size(), 2u);
  run(k);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(s.driving(), 6);
}

TEST_P(SimulationCycle, EqualResumeTimesKeepFirstInFirstOut) {
  test_support::fresh_kernel fk;
  kernel::instance head{};
  static std::vector<std::string> order;
  order.clear();
  struct body {
    static kernel::task run(std::string name, sim_time delay) {
      co_await kernel::wait_for{delay};
      order.push_back(name);
      co_await kernel::wait_forever();
    }
  };
  auto& k = fk.sim();
  k.register_process(proc_p, head, body::run("first", 5_ns));
  k.register_process(proc_q, head, body::run("second", 5_ns));
  k.register_process(proc_p, head, body::run("early", 2_ns));
  run(k);
  EXPECT_EQ(order, (std::vector<std::string>{"early", "first", "second"}));
}

TEST_P(SimulationCycle, WaitPastTheEndOfTimeSaturates) {
  EXPECT_EQ(kernel::saturating_add(kernel::time_max - 5, 10), kernel::time_max);
  EXPECT_EQ(kernel::saturating_add(7, 10), 17);
  test_support::fresh_kernel fk;
  kernel::instance head{};
  struct body {
    static kernel::task run() {
      co_await kernel::wait_for{kernel::time_max};
      co_await kernel::wait_for{kernel::time_max};
    }
  };
  fk.sim().register_process(proc_p, head, body::run());
  run(fk.sim());
  EXPECT_EQ(fk.sim().now(), kernel::time_max);
  EXPECT_TRUE(fk.sim().process_at(0).finished());
}

TEST_P(SimulationCycle, RunWithNothingScheduledEndsAtTimeZero) {
  test_support::fresh_kernel fk;
  test_support::output_capture out;
  run(fk.sim());
  EXPECT_EQ(fk.sim().now(), 0);
  EXPECT_EQ(fk.sim().state(), kernel::simulator::phase::finished);
  EXPECT_EQ(out.text(), "");
}

TEST_P(SimulationCycle, ExceptionInAProcessPropagatesOutOfTheRun) {
  test_support::fresh_kernel fk;
  kernel::instance head{};
  struct body {
    static kernel::task run() {
      co_await kernel::wait_for{1};
      throw kernel::fatal_error("boom", true);
    }
  };
  fk.sim().register_process(proc_p, head, body::run());
  EXPECT_THROW(run(fk.sim()), kernel::fatal_error);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutObserver, SimulationCycle, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Observed" : "Unobserved";
                         });

} // namespace
