// Micro-benchmarks of the pieces of a test bench's loop: a delta cycle through a basic gate,
// the four deltas through xnor_gate, a timed wait and resume, reading a data line and its
// three fields, formatting and writing a case line. Each also reports allocs_per_iter, the
// heap allocations per iteration after a warm-up, which must be 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "counting_new.h"
#include "elaboration_flags.h"
#include "fenlock/fenlock.h"
#include "ieee/logic_signal.h"
#include "kernel/elaboration.h"
#include "kernel/output.h"
#include "kernel/simulator.h"
#include "nand_gate/nand_gate.h"
#include "or_gate/or_gate.h"
#include "ostrand/ostrand.h"
#include "xnor_gate/xnor_gate.h"

namespace riscv {
const kernel::binding or_gate_binding = kernel::binding_of<or_gate_arch>();
const kernel::binding nand_gate_binding = kernel::binding_of<nand_gate_arch>();
const kernel::binding xnor_gate_binding = kernel::binding_of<xnor_gate_arch>();
} // namespace riscv

namespace {

using namespace kernel::literals;
using ieee::operator""_sl;
using ieee::std_ulogic;

const kernel::type_info top_entity{.kind = kernel::info_kind::entity, .name = "micro"};
const kernel::type_info top_arch{
    .kind = kernel::info_kind::architecture, .name = "bench", .owner = &top_entity};
const kernel::type_info s_a_info{.kind = kernel::info_kind::signal, .name = "s_a"};
const kernel::type_info s_b_info{.kind = kernel::info_kind::signal, .name = "s_b"};
const kernel::type_info s_y_info{.kind = kernel::info_kind::signal, .name = "s_y"};
const kernel::type_info dut_info{.kind = kernel::info_kind::instance, .name = "dut"};
const kernel::type_info p0_info{.kind = kernel::info_kind::process, .name = "P0"};

// Heap allocations per iteration from the warm-up on.
class allocation_meter {
public:
  static constexpr benchmark::IterationCount warm_up = 64;
  void at(benchmark::IterationCount i) {
    if (i == warm_up) start_ = test_support::allocation_count();
  }
  // Allocations between pause and resume are not the loop's (reopening a file, say).
  void pause() { paused_at_ = test_support::allocation_count(); }
  void resume() { start_ += test_support::allocation_count() - paused_at_; }
  void report(benchmark::State& state) const {
    const auto n = state.iterations() > warm_up ? state.iterations() - warm_up : 1;
    const auto counted =
        state.iterations() > warm_up ? test_support::allocation_count() - start_ : 0;
    state.counters["allocs_per_iter"] = static_cast<double>(counted) / static_cast<double>(n);
  }

private:
  std::size_t start_ = 0;
  std::size_t paused_at_ = 0;
};

// A top with s_a, s_b and s_y, the gate as dut, and a process that the benchmark's loop runs
// in: each iteration drives the inputs and waits 10 ns.
struct top_record {
  kernel::instance head;
  ieee::logic_signal s_a;
  ieee::logic_signal s_b;
  ieee::logic_signal s_y;
  kernel::instance_entry dut;
  std_ulogic a_driver;
  std_ulogic b_driver;
};

enum class dut_kind { none, or_gate, xnor_gate };

class micro_top {
public:
  explicit micro_top(dut_kind kind) {
    test_support::clear_elaboration_flags();
    auto* head = static_cast<kernel::instance*>(sim_.allocate_zeroed(sizeof(top_record)));
    head->info = &top_arch;
    sim_.register_top(16, top_arch, *head);
    top_ = reinterpret_cast<top_record*>(head);
    top_record& t = *top_;
    t.s_a.create(s_a_info, t.head, '0'_sl);
    t.s_b.create(s_b_info, t.head, '1'_sl);
    t.s_y.create(s_y_info, t.head, 'U'_sl);
    const auto a = ieee::port_of(t.s_a), b = ieee::port_of(t.s_b), y = ieee::port_of(t.s_y);
    if (kind == dut_kind::or_gate) {
      riscv::or_gate_instance(t.head, t.dut, dut_info, riscv::or_gate_binding, a, a, y);
    } else if (kind == dut_kind::xnor_gate) {
      riscv::xnor_gate_instance(t.head, t.dut, dut_info, riscv::xnor_gate_binding, a, b, y);
    }
  }
  kernel::simulator& sim() { return sim_; }
  top_record& top() { return *top_; }

private:
  kernel::simulator sim_;
  top_record* top_;
};

// Toggles s_a every 10 ns (or only waits, when drive is false).
kernel::task stimulus(benchmark::State& state, top_record& t, bool drive, allocation_meter& meter) {
  std_ulogic a = '0'_sl;
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    meter.at(i++);
    if (drive) {
      a = a == '0'_sl ? '1'_sl : '0'_sl;
      ieee::assign(*t.s_a.handle, t.a_driver, a);
    }
    co_await kernel::wait_for{10_ns};
  }
  co_await kernel::wait_forever();
}

void run_stimulus(benchmark::State& state, dut_kind kind, bool drive) {
  micro_top m(kind);
  allocation_meter meter;
  top_record& t = m.top();
  m.sim().register_process(p0_info, t.head, stimulus(state, t, drive, meter));
  t.a_driver = '0'_sl;
  m.sim().register_driver(*t.s_a.handle, ieee::bytes(&t.a_driver));
  m.sim().run();
  meter.report(state);
  benchmark::DoNotOptimize(t.s_y.value());
}

// A timed wait of 10 ns and the resume after it, with nothing else scheduled.
void wait_and_resume(benchmark::State& state) {
  run_stimulus(state, dut_kind::none, false);
}
BENCHMARK(wait_and_resume);

// An input change through or_gate: the input's update, the gate's run and its output's update
// (one delta cycle through the gate, then the output's), plus the wait of wait_and_resume.
void or_gate_delta(benchmark::State& state) {
  run_stimulus(state, dut_kind::or_gate, true);
}
BENCHMARK(or_gate_delta);

// An input change through xnor_gate: four delta cycles to s_y, plus the wait.
void xnor_gate_deltas(benchmark::State& state) {
  run_stimulus(state, dut_kind::xnor_gate, true);
}
BENCHMARK(xnor_gate_deltas);

// next_line and three get_field calls on the typical line "1 0 1", as P0 makes them.
void read_line_and_fields(benchmark::State& state) {
  constexpr int lines = 1 << 16;
  char name[] = "/tmp/micro-vectors-XXXXXX";
  const int fd = ::mkstemp(name);
  std::string text = "# vectors\n";
  for (int i = 0; i < lines; ++i) text += "1 0 1\n";
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    state.SkipWithError("cannot write the vector file");
    return;
  }
  ::close(fd);
  micro_top m(dut_kind::none);
  fenlock::elaborate();
  fenlock::file_reader_t reader;
  reader.open_file(name);
  allocation_meter meter;
  std_ulogic a[1], b[1], y[1];
  const auto one = [](std_ulogic* v) { return ieee::slv_ref(v, ieee::index_range::downto(0, 0)); };
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    meter.at(i++);
    bool valid = false;
    reader.next_line(valid);
    if (!valid) {
      state.PauseTiming();
      meter.pause();
      reader.close_file();
      reader.open_file(name);
      reader.next_line(valid);
      meter.resume();
      state.ResumeTiming();
    }
    reader.get_field(one(a));
    reader.get_field(one(b));
    reader.get_field(one(y));
    benchmark::DoNotOptimize(a[0]);
    benchmark::DoNotOptimize(b[0]);
    benchmark::DoNotOptimize(y[0]);
  }
  meter.report(state);
  reader.close_file();
  ::unlink(name);
}
BENCHMARK(read_line_and_fields);

// One case line as P0 builds it (indent, pad_left of the number, labels, values, status),
// written through the kernel's standard output into /dev/null.
void case_line(benchmark::State& state) {
  kernel::output_stream& out = kernel::standard_output();
  out.flush();
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  out.set_fd(null_fd);
  allocation_meter meter;
  std::int32_t number = 1;
  benchmark::IterationCount i = 0;
  for (auto _ : state) {
    meter.at(i++);
    char buffer[64];
    std::size_t n = 0;
    const auto put = [&](std::string_view s) {
      std::memcpy(buffer + n, s.data(), s.size());
      n += s.size();
    };
    put("       ");
    n += ostrand::pad_left(number, 4, buffer + n);
    put(": Expeced:");
    buffer[n++] = '1';
    put(" Actual:");
    buffer[n++] = (number & 1) != 0 ? '1' : '0';
    put((number & 1) != 0 ? "  [OK]  " : "  [FAIL]");
    ostrand::print(std::string_view(buffer, n));
    ++number;
  }
  out.flush();
  out.set_fd(1);
  ::close(null_fd);
  meter.report(state);
}
BENCHMARK(case_line);

} // namespace

BENCHMARK_MAIN();
