# Installs the build into a fresh prefix, then configures, builds and runs the downstream
# project against it. Arguments: BUILD_DIR, WORK_DIR, SOURCE_DIR, CXX_COMPILER.
include(${CMAKE_CURRENT_LIST_DIR}/install_support.cmake)
install_into_fresh_prefix()

# The deliverables, where users look for them.
foreach(f lib/libostrand.a lib/libfenlock.a lib/libriscv_gates_kernel.a lib/libriscv_gates_ieee.a
          lib/riscv_gates/e~pelmora.o lib/riscv_gates/e~kestrow.o lib/riscv_gates/kernel_main.o
          bin/pelmora bin/sulvane bin/tavisk bin/quenlow bin/dromely
          include/riscv_gates/ostrand/ostrand.h include/riscv_gates/fenlock/fenlock.h
          include/riscv_gates/kernel/simulator.h include/riscv_gates/ieee/std_logic_1164.h
          include/riscv_gates/kestrow.h
          lib/cmake/riscv_gates/riscv_gatesConfig.cmake
          lib/cmake/riscv_gates/riscv_gatesConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The package's headers have one folder of their own in a shared include/.
file(GLOB in_include RELATIVE ${prefix}/include ${prefix}/include/*)
if(NOT in_include STREQUAL "riscv_gates")
  message(FATAL_ERROR "include/ holds more than riscv_gates/: ${in_include}")
endif()

build_downstream(build ${SOURCE_DIR})
run(${WORK_DIR}/build/downstream ${WORK_DIR})
set(expected "no simulator: a package was elaborated outside a simulation
package std.textio
package ieee.std_logic_1164
package ieee.numeric_std
package riscv.ostrand
package ieee.std_logic_textio
package work.fenlock
nop 00000000000000000000000000010011
to_slv(to_opcode(nop)) 00000000000110011
[   42]
boundary files read whole: 90 of 90
printed by the library, written at the end
downstream.cpp:1:1:@0ms:(report note): a report line, written at the end
printed by a global object's destructor
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "downstream printed:\n${out}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
