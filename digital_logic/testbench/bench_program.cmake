# add_bench_program(NAME GATE gate INPUTS 1|2 VECTORS path BINDS gate... [UNIT_OBJECT file])
#
# Adds the test bench program NAME, whose dut is an instance of GATE with INPUTS inputs and
# whose test-vector file is VECTORS (an absolute path fixed in the program). Its elaboration
# unit binds NAME and the gates BINDS, in that order (GATE first). The targets:
#   NAME_bench  static library: the bench's type information and steps (program<...>)
#   NAME_unit   object library: the elaboration unit (bindings, settings, entry)
#   NAME        the program
# UNIT_OBJECT names a copy of the unit's object file in the top of the build tree, the very
# object that is linked into the program. The sources are made from the files in program/.
#
# Each call also adds the program to the list of the test bench programs: the global property
# RISCV_BENCH_PROGRAMS holds their names, and write_bench_program_list() writes one line per
# program, in the order of the calls, to bench_programs.txt in the top of the build tree:
#   NAME<TAB>KIND<TAB>VECTORS<TAB>BINARY
# where KIND is the gate's kind (GATE without "_gate") and BINARY the program's path relative to
# the build tree. The main job, the benchmarks, the memory checks and the install read it.
set(bench_program_templates ${CMAKE_CURRENT_LIST_DIR}/program)

function(add_bench_program name)
  cmake_parse_arguments(PROGRAM "" "GATE;INPUTS;VECTORS;UNIT_OBJECT" "BINDS" ${ARGN})
  if(NOT PROGRAM_GATE OR NOT PROGRAM_INPUTS OR NOT PROGRAM_VECTORS OR NOT PROGRAM_BINDS)
    message(FATAL_ERROR "add_bench_program(${name}): GATE, INPUTS, VECTORS and BINDS are needed")
  endif()
  set(PROGRAM_NAME ${name})
  file(RELATIVE_PATH PROGRAM_SOURCE ${PROJECT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
  list(JOIN PROGRAM_BINDS ", " PROGRAM_BIND_LIST)
  set(PROGRAM_BIND_INCLUDES "")
  set(PROGRAM_BIND_DEFINITIONS "")
  foreach(gate ${PROGRAM_BINDS})
    string(APPEND PROGRAM_BIND_INCLUDES "#include \"${gate}/${gate}.h\"\n")
    string(APPEND PROGRAM_BIND_DEFINITIONS
           "const kernel::binding ${gate}_binding = kernel::binding_of<${gate}_arch>();\n")
  endforeach()

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_program)
  configure_file(${bench_program_templates}/definition.h.in ${dir}/${name}.h @ONLY)
  configure_file(${bench_program_templates}/bench.cpp.in ${dir}/${name}_bench.cpp @ONLY)
  configure_file(${bench_program_templates}/unit.cpp.in ${dir}/${name}_unit.cpp @ONLY)

  add_library(${name}_bench STATIC ${dir}/${name}_bench.cpp)
  target_include_directories(${name}_bench PUBLIC ${dir})
  target_link_libraries(${name}_bench PUBLIC testbench ${PROGRAM_GATE})

  add_library(${name}_unit OBJECT ${dir}/${name}_unit.cpp)
  target_link_libraries(${name}_unit PUBLIC ${name}_bench ${PROGRAM_BINDS})

  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${name}_unit ${name}_bench ${PROGRAM_BINDS} testbench
                        fenlock ostrand kernel_main)

  string(REGEX REPLACE "_gate$" "" kind ${PROGRAM_GATE})
  set_property(GLOBAL APPEND PROPERTY RISCV_BENCH_PROGRAMS ${name})
  set_property(GLOBAL APPEND PROPERTY RISCV_BENCH_PROGRAM_LINES
    "${name}\t${kind}\t${PROGRAM_VECTORS}\t$<PATH:RELATIVE_PATH,$<TARGET_FILE:${name}>,${CMAKE_BINARY_DIR}>")

  if(PROGRAM_UNIT_OBJECT)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:${name}_unit>
              ${CMAKE_BINARY_DIR}/${PROGRAM_UNIT_OBJECT}
      COMMAND_EXPAND_LISTS VERBATIM)
  endif()
endfunction()

function(write_bench_program_list)
  get_property(lines GLOBAL PROPERTY RISCV_BENCH_PROGRAM_LINES)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_programs.txt CONTENT "${text}\n")
endfunction()
