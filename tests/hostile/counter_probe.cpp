// tavisk with its counters started near the largest integer, so that the counter limit can be
// reached without two billion test cases.
//
//   counter_probe CASE_COUNT ERROR_COUNT [RUN OPTIONS...]
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernel/simulator.h"
#include "kernel/unit.h"
#include "tavisk.h"

namespace {

std::int32_t first_case_count = 1;
std::int32_t first_error_count = 0;

// The program's own entry, then the counters that P0's statement step has just initialised.
void entry() {
  kernel_unit_entry();
  auto& top = const_cast<kernel::instance&>(*kernel::sim().top());
  auto& record = static_cast<work::tavisk_record&>(top);
  record.p0.case_count = first_case_count;
  record.p0.error_count = first_error_count;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  first_case_count = static_cast<std::int32_t>(std::stol(argv[1]));
  first_error_count = static_cast<std::int32_t>(std::stol(argv[2]));
  argv[2] = argv[0];
  return kernel::run_program(argc - 2, argv + 2, &entry, kernel_unit_settings);
}
