# Installs the build into a fresh prefix, then configures, builds and runs the downstream
# project against it. Arguments: BUILD_DIR, WORK_DIR, SOURCE_DIR, CXX_COMPILER.
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The deliverables, where users look for them.
foreach(f lib/libostrand.a lib/libfenlock.a lib/libriscv_gates_kernel.a lib/libriscv_gates_ieee.a
          lib/riscv_gates/e~pelmora.o lib/riscv_gates/e~kestrow.o
          bin/pelmora bin/sulvane bin/tavisk bin/quenlow bin/dromely
          include/ostrand/ostrand.h include/fenlock/fenlock.h include/kernel/simulator.h
          include/ieee/std_logic_1164.h
          lib/cmake/riscv_gates/riscv_gatesConfig.cmake
          lib/cmake/riscv_gates/riscv_gatesConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/downstream)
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
")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "downstream printed:\n${out}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
