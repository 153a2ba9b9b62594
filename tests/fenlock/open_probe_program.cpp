// A small program whose one process opens the file named by FENLOCK_PROBE_PATH, prints its
// first data line and closes it: the fatal error of a file that cannot be opened, end to end.
#include <cstdlib>
#include <string>

#include "fenlock/fenlock.h"
#include "fenlock/file_reader_inspector.h"
#include "kernel/output.h"
#include "kernel/simulator.h"
#include "kernel/unit.h"

namespace {

const kernel::type_info probe_entity{kernel::info_kind::entity, "open_probe",
                                     &kernel::library_work};
const kernel::type_info probe_arch{kernel::info_kind::architecture, "sim", &probe_entity};
const kernel::type_info probe_process{kernel::info_kind::process, "P0"};

struct probe_record {
  kernel::instance head;
  fenlock::file_reader_t* reader;
};

kernel::task p0(probe_record& self) {
  const char* path = std::getenv("FENLOCK_PROBE_PATH");
  const std::string name = path != nullptr ? path : "";
  kernel::standard_output().write_line("opening " + name);
  self.reader->open_file(name);
  bool valid = false;
  self.reader->next_line(valid);
  if (valid)
    kernel::standard_output().write_line(
        fenlock::file_reader_inspector::current_line(*self.reader)->view());
  self.reader->close_file();
  co_await kernel::wait_forever();
}

} // namespace

extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 32, 64};

extern "C" void kernel_unit_entry() {
  kernel::simulator& k = kernel::sim();
  auto& top = *static_cast<probe_record*>(k.allocate_zeroed(sizeof(probe_record)));
  top.head.info = &probe_arch;
  k.register_top(7, probe_arch, top.head);
  k.register_package(kernel::standard_package);
  fenlock::elaborate();
  top.reader = k.construct_zeroed<fenlock::file_reader_t>();
  k.register_process(probe_process, top.head, p0(top));
}
