// The program's main: everything is in the kernel and the elaboration unit.
#include "kernel/unit.h"

int main(int argc, char** argv) {
  return kernel::run_program(argc, argv, &kernel_unit_entry, kernel_unit_settings);
}
