# Installs the build into a fresh prefix and builds the programs pelmora and kestrow from the
# installed units (the project units/), then runs each beside the program it must equal, on the
# same test-vector files: pelmora beside the installed pelmora, kestrow beside the tree's
# kestrow, which links the same stand-ins. Arguments: BUILD_DIR, WORK_DIR, SOURCE_DIR,
# CXX_COMPILER, SANDBOX_RUN, KESTROW_STAND_INS, KESTROW (the tree's program).
include(${CMAKE_CURRENT_LIST_DIR}/install_support.cmake)
install_into_fresh_prefix()
build_downstream(build ${SOURCE_DIR} -DKESTROW_STAND_INS=${KESTROW_STAND_INS})

# The programs read their test-vector files at fixed absolute paths: they run in the sandbox,
# which places a file there.
execute_process(COMMAND ${SANDBOX_RUN} --check
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE why)
if(NOT status EQUAL 0)
  message("SKIPPED: ${why}")
  file(REMOVE_RECURSE ${WORK_DIR})
  return()
endif()

# Runs program in the sandbox with source (a file or one of the sandbox's kinds) at dest;
# leaves in result its exit status and its output, the program's path written as <program>.
function(run_in_sandbox dest source program)
  execute_process(COMMAND ${SANDBOX_RUN} ${dest} ${source} ${program}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  get_filename_component(real ${program} REALPATH)
  string(REPLACE "${real}" "<program>" out "status ${status}\nstdout:\n${out}\nstderr:\n${err}")
  set(result "${out}" PARENT_SCOPE)
endfunction()

# Fails unless the two programs give the same status and output on source, and the first one's
# output holds banner.
function(expect_same dest source program reference banner)
  run_in_sandbox(${dest} ${source} ${program})
  set(made "${result}")
  run_in_sandbox(${dest} ${source} ${reference})
  if(NOT made STREQUAL result)
    message(FATAL_ERROR "${program} on ${source}:\n${made}\n${reference} on it:\n${result}")
  endif()
  string(FIND "${made}" "${banner}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${program} on ${source} printed no \"${banner}\":\n${made}")
  endif()
endfunction()

# Cases that fail, a malformed field (reported with its source location) and a last line
# without a line end.
file(WRITE ${WORK_DIR}/not_mixed.txt "0 0\n1 0\nq 1\nH 0")
file(WRITE ${WORK_DIR}/xor_table.txt "0 0 0\n0 1 1\n1 0 1\n1 1 0\nH L 1\nU 1 U\n")
file(WRITE ${WORK_DIR}/xor_mixed.txt "0 0 1\n1 x 1\n1 1 0")

set(not_path /code/vlsi/riscv/digital_logic/gates/not/sim/data/not_gate_vectors.txt)
set(shipped ${CMAKE_CURRENT_LIST_DIR}/../../digital_logic/gates/not/sim/data/not_gate_vectors.txt)
foreach(source ${shipped} ${WORK_DIR}/not_mixed.txt -none)
  expect_same(${not_path} ${source} ${WORK_DIR}/build/pelmora ${prefix}/bin/pelmora "pelmora")
endforeach()

set(xor_path /code/vlsi/riscv/digital_logic/gates/xor/sim/data/xor_gate_vectors.txt)
foreach(source ${WORK_DIR}/xor_table.txt ${WORK_DIR}/xor_mixed.txt -none)
  expect_same(${xor_path} ${source} ${WORK_DIR}/build/kestrow ${KESTROW} "kestrow")
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
