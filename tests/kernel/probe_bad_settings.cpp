// A unit built for another integer width: the kernel's main must refuse it.
#include "kernel/output.h"
#include "kernel/unit.h"

extern "C" const kernel::settings_descriptor kernel_unit_settings{2008, 64, 64};

extern "C" void kernel_unit_entry() {
  kernel::standard_output().write_line("elaborated");
}
