/*
 * Implements the shared self-checking bench. Its type information ties the entity, architecture
 * sim and P0 to offsets in the record. The declare step creates the signals, the reader and the
 * path. The statements step registers P0, initialises its variables in the record's process area
 * and attaches its driver slots. P0 is a coroutine that reads the vector file line by line, drives
 * the inputs, waits, compares s_y with the expected value and prints a line per case and a
 * summary.
 */
#include "testbench/testbench.h"

#include <climits>
#include <cstring>

#include "ieee/numeric_std.h"
#include "kernel/image.h"
#include "kernel/messages.h"
#include "kernel/simulator.h"
#include "ostrand/ostrand.h"

namespace work {

using ieee::operator""_sl;
using kernel::info_kind;

// Parent links point at this object's own members, such as &entity_, &arch_ and &p0_, so a copy
// would point back into the source; copying is deleted for that reason. Architecture fields take
// offsets from the record, and P0's variables take offsets from bench_process_area.
bench_type_info::bench_type_info(const bench_definition& def, const bench_layout& layout)
    : def_(def), layout_(layout), title_(std::string("     TESTBENCH: ") + std::string(def.name)),
      entity_{info_kind::entity, def.name, &kernel::library_work},
      arch_{info_kind::architecture, "sim", &entity_}, s_a_{info_kind::signal, "s_a", &arch_,
                                                            "std_logic", layout.s_a},
      s_b_{info_kind::signal, "s_b", &arch_, "std_logic", layout.s_b}, s_y_{info_kind::signal,
                                                                            "s_y", &arch_,
                                                                            "std_logic",
                                                                            layout.s_y},
      reader_{info_kind::shared_variable, "reader", &arch_, "file_reader_t", layout.reader},
      vector_path_{info_kind::constant, "vector_path", &arch_, "string", layout.vector_path},
      dut_{info_kind::instance, "dut", &arch_, def.gate, layout.dut},
      p0_{info_kind::process, "P0", &arch_, {}, layout.p0}, v_a_{info_kind::variable, "v_a", &p0_,
                                                                 "std_logic_vector",
                                                                 offsetof(bench_process_area, v_a)},
      v_b_{info_kind::variable, "v_b", &p0_, "std_logic_vector", offsetof(bench_process_area, v_b)},
      v_expected_{info_kind::variable, "v_expected", &p0_, "std_logic_vector",
                  offsetof(bench_process_area, v_expected)},
      has_line_{info_kind::variable, "has_line", &p0_, "boolean",
                offsetof(bench_process_area, has_line)},
      case_count_{info_kind::variable, "case_count", &p0_, "integer",
                  offsetof(bench_process_area, case_count)},
      error_count_{info_kind::variable, "error_count", &p0_, "integer",
                   offsetof(bench_process_area, error_count)},
      status_str_{info_kind::variable, "status_str", &p0_, "string",
                  offsetof(bench_process_area, status_str)} {
  // The arrays hold seven slots: a two-input bench fills all seven, and a one-input bench leaves
  // out s_b and v_b, filling six.
  arch_children_[arch_count_++] = &s_a_;
  if (def.two_inputs) arch_children_[arch_count_++] = &s_b_;
  for (const kernel::type_info* c : {&s_y_, &reader_, &vector_path_, &dut_, &p0_}) {
    arch_children_[arch_count_++] = c;
  }
  p0_children_[p0_count_++] = &v_a_;
  if (def.two_inputs) p0_children_[p0_count_++] = &v_b_;
  for (const kernel::type_info* c :
       {&v_expected_, &has_line_, &case_count_, &error_count_, &status_str_}) {
    p0_children_[p0_count_++] = c;
  }
  arch_.children = {arch_children_.data(), arch_count_};
  p0_.children = {p0_children_.data(), p0_count_};
}

void bench_context_step() {
  ieee::std_logic_1164_elaborate();
  ieee::numeric_std_elaborate();
  ostrand::elaborate();
  fenlock::elaborate();
}

void bench_declare(const bench_view& v, const bench_type_info& info) {
  v.record->info = &info.arch();
  // The entity declares nothing, so its own declaration step has nothing to do.
  v.s_a->create(info.s_a(), *v.record, '0'_sl);
  // A one-input bench never creates s_b, so that field keeps the record's zero fill.
  if (info.definition().two_inputs) v.s_b->create(info.s_b(), *v.record, '0'_sl);
  // The inputs start at '0', but s_y stays 'U' until dut drives it.
  v.s_y->create(info.s_y(), *v.record, 'U'_sl);
  *v.reader = kernel::sim().construct_zeroed<fenlock::file_reader_t>();
  // view_of sets path_length to N, the definition's path length, so the copy fills the field
  // exactly, with no terminator.
  std::memcpy(v.vector_path, info.definition().vector_path.data(), v.path_length);
}

void bench_statements(const bench_view& v, const bench_type_info& info) {
  auto& k = kernel::sim();
  // P0 is registered before its drivers, because register_driver attaches to the process
  // registered last.
  k.register_process(info.p0(), *v.record, bench_process(v, info));
  bench_process_area& p = *v.p0;
  p.v_a[0] = 'U'_sl;
  p.v_b[0] = 'U'_sl;
  p.v_expected[0] = 'U'_sl;
  // has_line starts true so the read loop runs at least once, and case_count starts at 1 so the
  // first case prints as 1.
  p.has_line = true;
  p.case_count = 1;
  p.error_count = 0;
  std::memset(p.status_str, 0, sizeof p.status_str);
  // The drivers go to the process registered last: P0.
  p.s_a_driver = v.s_a->value();
  // The driver slot is seeded with the signal's initial '0' before it is registered.
  k.register_driver(*v.s_a->handle, ieee::bytes(&p.s_a_driver));
  if (info.definition().two_inputs) {
    p.s_b_driver = v.s_b->value();
    k.register_driver(*v.s_b->handle, ieee::bytes(&p.s_b_driver));
  }
}

namespace {

constexpr std::string_view rule_line = "     --------------------------------------";
constexpr std::string_view case_indent = "       ";
constexpr std::string_view expected_label = ": Expeced:";
constexpr std::string_view actual_label = " Actual:";
constexpr std::string_view status_ok = "  [OK]  ";
constexpr std::string_view status_fail = "  [FAIL]";
constexpr std::string_view critical_failure_line = "         !! CRITICAL FAILURE !!";
constexpr std::string_view failure_count_indent = "         ";
constexpr std::string_view failure_count_suffix = " TEST(S) FAILED";
constexpr std::string_view success_line = "         SUCCESS";

[[noreturn]] void counter_overflow(std::string_view name) {
  throw kernel::fatal_error(std::string(name) + " would pass 2147483647: too many test cases",
                            true);
}

// The counters are 32-bit integers; a count past the largest one would print a wrong number,
// so the run stops instead.
inline void increment(std::int32_t& counter, std::string_view name) {
  // The check comes before the increment, so the counter never exceeds INT32_MAX.
  if (counter == INT32_MAX) [[unlikely]]
    counter_overflow(name);
  ++counter;
}

// Presents one variable element as a vector 0 downto 0 so that get_field can read into it.
ieee::slv_ref one_element(ieee::std_ulogic* v) {
  return {v, ieee::index_range::downto(0, 0)};
}

// The case line: indent, the case number as pad_left(count, 4) gives it, the expected value,
// the actual value and the status. The bench counts its cases up by one, so the line is kept
// from case to case and its number moved on digit by digit, without a division; any other
// count is formatted anew.
class case_line {
public:
  void print(std::int32_t count, ieee::std_ulogic expected, ieee::std_ulogic actual,
             const char (&status)[8]) {
    // The number is rebuilt on the first call, when last_ is -1, on any count that is not last_+1
    // or not positive, and when step runs out of columns. For example, "   9" steps to "  10", but
    // 9999 needs a fifth column, so set_number(10000) formats it afresh.
    if (count <= 0 || count - 1 != last_ || !step()) set_number(count);
    last_ = count;
    char* const tail = text_ + tail_;
    tail[expected_at] = ieee::to_char(expected);
    tail[actual_at] = ieee::to_char(actual);
    // Both status strings are exactly 8 characters, matching the 8-byte status array.
    std::memcpy(tail + status_at, status, sizeof status);
    ostrand::print(std::string_view(text_, tail_ + tail_size));
  }

private:
  static constexpr std::size_t expected_at = expected_label.size();
  static constexpr std::size_t actual_at = expected_at + 1 + actual_label.size();
  static constexpr std::size_t status_at = actual_at + 1;
  // With a 10-character expected label and an 8-character actual label, the expected character
  // sits at 10, the actual character at 19 and the status at 20, for a tail of 28.
  static constexpr std::size_t tail_size = status_at + status_ok.size();
  void set_number(std::int32_t count) {
    std::memcpy(text_, case_indent.data(), case_indent.size());
    tail_ = case_indent.size() + ostrand::pad_left(count, 4, text_ + case_indent.size());
    std::memcpy(text_ + tail_, expected_label.data(), expected_label.size());
    // The actual label starts one place after the expected label, leaving that one character for
    // the expected value.
    std::memcpy(text_ + tail_ + expected_at + 1, actual_label.data(), actual_label.size());
  }
  // The number of the last count, which is not negative, plus one; false when it needs one
  // column more.
  bool step() {
    // Walks the number's columns right to left: each '9' becomes '0' and carries, and a padding
    // space becomes '1'. For example, "  99" becomes " 100".
    for (std::size_t i = tail_; i-- > case_indent.size();) {
      if (text_[i] == '9') {
        text_[i] = '0';
        continue;
      }
      text_[i] = text_[i] == ' ' ? '1' : static_cast<char>(text_[i] + 1);
      return true;
    }
    return false;
  }
  // The longest number is an 11-character integer image.
  char text_[case_indent.size() + 11 + tail_size] = {};
  std::size_t tail_ = 0; // where the text after the number starts
  std::int32_t last_ = -1;
};

// The summary block after the last case.
void print_summary(std::int32_t error_count) {
  ostrand::print("");
  ostrand::print(rule_line);
  if (error_count != 0) {
    ostrand::print(critical_failure_line);
    char buffer[48];
    std::size_t n = 0;
    std::memcpy(buffer, failure_count_indent.data(), failure_count_indent.size());
    n += failure_count_indent.size();
    // The image's returned length advances n. The indent, an image of at most 11 characters and
    // the suffix take at most 35 bytes of the 48-byte buffer.
    n += kernel::integer_image(error_count, buffer + n);
    std::memcpy(buffer + n, failure_count_suffix.data(), failure_count_suffix.size());
    n += failure_count_suffix.size();
    ostrand::print(std::string_view(buffer, n));
  } else {
    ostrand::print(success_line);
  }
  ostrand::print("");
}

} // namespace

// v is taken by value, so the coroutine frame keeps its own copy of the record's pointers across
// suspensions.
kernel::task bench_process(bench_view v, const bench_type_info& info) {
  using namespace kernel::literals;
  // The reader is the object that bench_declare constructed, so declare must run before P0
  // resumes.
  fenlock::file_reader_t& reader = **v.reader;
  bench_process_area& p = *v.p0;
  const bool two_inputs = info.definition().two_inputs;
  kernel::signal& s_a = *v.s_a->handle;
  // s_b stays null for a one-input bench and is only used when two_inputs is true.
  kernel::signal* const s_b = two_inputs ? v.s_b->handle : nullptr;
  const ieee::logic_signal& s_y = *v.s_y;
  case_line line;

  // The path is passed with its length because the record stores it without a terminator.
  reader.open_file(std::string_view(v.vector_path, v.path_length));
  ostrand::print("");
  ostrand::print("");
  ostrand::print(info.title_line());
  ostrand::print(rule_line);
  ostrand::print("");
  while (p.has_line) {
    reader.next_line(p.has_line);
    // When no line remains, continue returns to the loop test, which now fails and ends the loop.
    if (!p.has_line) continue;
    // Each line supplies its fields in this order: a, then b for a two-input bench, then the
    // expected value.
    reader.get_field(one_element(p.v_a));
    if (two_inputs) reader.get_field(one_element(p.v_b));
    reader.get_field(one_element(p.v_expected));
    // Element 0 of a vector 0 downto 0 is its only element: no index check can fail. Each
    // input is assigned through its driver (drive_on_change), whose values and events are
    // those of a direct assignment.
    ieee::drive_on_change(s_a, p.s_a_driver, p.v_a[0]);
    if (two_inputs) ieee::drive_on_change(*s_b, p.s_b_driver, p.v_b[0]);
    // The 10 ns wait lets the new input values propagate through dut before s_y is sampled.
    co_await kernel::wait_for{10_ns};
    const ieee::std_ulogic actual = s_y.value();
    // The comparison is exact on std_ulogic, so a 'U' output fails a case that expects '0' or '1'.
    if (actual == p.v_expected[0]) {
      std::memcpy(p.status_str, status_ok.data(), sizeof p.status_str);
    } else {
      increment(p.error_count, "error_count");
      std::memcpy(p.status_str, status_fail.data(), sizeof p.status_str);
    }
    // The number is printed before the increment, so the case is shown with its own count.
    line.print(p.case_count, p.v_expected[0], actual, p.status_str);
    increment(p.case_count, "case_count");
  }
  reader.close_file();
  print_summary(p.error_count);
  // After the summary, the process suspends forever instead of returning.
  co_await kernel::wait_forever();
}

} // namespace work
