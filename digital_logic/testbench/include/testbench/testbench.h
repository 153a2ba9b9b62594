// The self-checking test bench shared by the five programs: its instance record, its type
// information, its elaboration steps and its process P0, in a one-input and a two-input form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fenlock/fenlock.h"
#include "ieee/logic_signal.h"
#include "ieee/std_logic_1164.h"
#include "kernel/instance.h"
#include "kernel/process.h"
#include "kernel/type_info.h"

namespace work {

// The area of P0 in the record: its variables in declaration order, then its driver slots.
// Its resume state is the coroutine frame, which the kernel owns.
struct bench_process_area {
  ieee::std_ulogic v_a[1];        // 0 downto 0
  ieee::std_ulogic v_b[1];        // 0 downto 0; two-input benches only
  ieee::std_ulogic v_expected[1]; // 0 downto 0
  bool has_line;
  std::int32_t case_count;
  std::int32_t error_count;
  char status_str[8];
  ieee::std_ulogic s_a_driver; // P0's driver slot of s_a
  ieee::std_ulogic s_b_driver; // P0's driver slot of s_b; two-input benches only
};

// The record of a test bench architecture `sim`, the top instance. pelmora declares no s_b;
// its s_b field stays zero-filled and unused, so both forms share one layout up to the path.
template <std::size_t PathLength> struct bench_record : kernel::instance {
  ieee::logic_signal s_a;
  ieee::logic_signal s_b;
  ieee::logic_signal s_y;
  fenlock::file_reader_t* reader;
  char vector_path[PathLength]; // without a terminator
  kernel::instance_entry dut;
  bench_process_area p0;
};

// What sets one program's bench apart from the others.
struct bench_definition {
  std::string_view name;        // the entity, also the program's name
  std::string_view vector_path; // absolute path of the test-vector file
  std::string_view gate;        // entity of dut
  bool two_inputs;
};

// Where the record's fields lie, for the type information.
struct bench_layout {
  std::size_t record_size, s_a, s_b, s_y, reader, vector_path, dut, p0;
};

template <std::size_t N> bench_layout layout_of() {
  static const bench_record<N> r{};
  const auto at = [](const void* field) {
    return static_cast<std::size_t>(static_cast<const char*>(field) -
                                    reinterpret_cast<const char*>(&r));
  };
  return {sizeof r,      at(&r.s_a),         at(&r.s_b), at(&r.s_y),
          at(&r.reader), at(&r.vector_path), at(&r.dut), at(&r.p0)};
}

// The type information of one bench: entity, architecture `sim` with its declarations, and P0
// with its variables, each with its place in the record.
class bench_type_info {
public:
  bench_type_info(const bench_definition& def, const bench_layout& layout);
  bench_type_info(const bench_type_info&) = delete;
  bench_type_info& operator=(const bench_type_info&) = delete;

  const bench_definition& definition() const { return def_; }
  const kernel::type_info& entity() const { return entity_; }
  const kernel::type_info& arch() const { return arch_; }
  const kernel::type_info& s_a() const { return s_a_; }
  const kernel::type_info& s_b() const { return s_b_; }
  const kernel::type_info& s_y() const { return s_y_; }
  const kernel::type_info& dut() const { return dut_; }
  const kernel::type_info& p0() const { return p0_; }
  std::size_t record_size() const { return layout_.record_size; }
  // "     TESTBENCH: " and the bench's name.
  std::string_view title_line() const { return title_; }

private:
  bench_definition def_;
  bench_layout layout_;
  std::string title_;
  kernel::type_info entity_, arch_, s_a_, s_b_, s_y_, reader_, vector_path_, dut_, p0_;
  kernel::type_info v_a_, v_b_, v_expected_, has_line_, case_count_, error_count_, status_str_;
  std::array<const kernel::type_info*, 7> arch_children_{};
  std::array<const kernel::type_info*, 7> p0_children_{};
  std::size_t arch_count_ = 0, p0_count_ = 0;
};

// The record's view that the steps and the process work on, whatever the path length.
struct bench_view {
  kernel::instance* record;
  ieee::logic_signal* s_a;
  ieee::logic_signal* s_b;
  ieee::logic_signal* s_y;
  fenlock::file_reader_t** reader;
  char* vector_path;
  std::size_t path_length;
  kernel::instance_entry* dut;
  bench_process_area* p0;
};

template <std::size_t N> bench_view view_of(bench_record<N>& r) {
  return {&r, &r.s_a, &r.s_b, &r.s_y, &r.reader, r.vector_path, N, &r.dut, &r.p0};
}

// Elaborates the packages the bench uses: IEEE 1164, unsigned arithmetic, ostrand, fenlock.
void bench_context_step();
// Creates the signals, constructs the reader and sets vector_path; the caller then runs the
// dut instance step.
void bench_declare(const bench_view& v, const bench_type_info& info);
// Registers P0, initialises its variables and registers its drivers of s_a (and s_b).
void bench_statements(const bench_view& v, const bench_type_info& info);

// The process P0: reads the vectors, drives the gate, compares, prints.
kernel::task bench_process(bench_view v, const bench_type_info& info);

} // namespace work
