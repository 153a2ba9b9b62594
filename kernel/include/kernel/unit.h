// The fixed entry point of a program's elaboration unit, and the kernel's main.
#pragma once

#include "kernel/type_info.h"

// Every elaboration unit defines these two symbols; the kernel's main calls the entry once.
extern "C" void kernel_unit_entry();
extern "C" const kernel::settings_descriptor kernel_unit_settings;

namespace kernel {

// Runs a program: decodes the run options, checks the settings, elaborates through entry,
// then simulates. Returns the exit status: 0 at the run's end, 1 after a fatal error.
// Run options: -gNAME=VALUE (generic override) and --no-run (elaborate only).
int run_program(int argc, char** argv, void (*entry)(), const settings_descriptor& settings);

} // namespace kernel
