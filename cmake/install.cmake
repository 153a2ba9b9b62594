# What `cmake --install` delivers: the packages ostrand and fenlock with the kernel and IEEE
# libraries they need, the gates and the test bench that the elaboration units e~pelmora.o and
# e~kestrow.o need, every header of these libraries under include/riscv_gates/, the units and
# the kernel's main as objects, the five test bench programs, and the CMake package riscv_gates
# (find_package(riscv_gates CONFIG)). The package exports each library as riscv_gates::<name>
# and one target per unit, riscv_gates::pelmora_unit and riscv_gates::kestrow_unit: the unit's
# object, the kernel's main and the libraries the unit needs, all a program needs to link.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RISCV_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/riscv_gates)
set(RISCV_UNIT_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/riscv_gates)
# The one folder of the package under include/: the headers keep their paths below it, so an
# installed `#include "kernel/signal.h"` reads as it does in the tree.
set(RISCV_INCLUDE_INSTALL_DIR ${CMAKE_INSTALL_INCLUDEDIR}/riscv_gates)

# The targets that the given ones link, the given ones first, each once. Only targets of this
# project: an imported one is its own package's to deliver.
function(riscv_link_closure out)
  set(seen "")
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo t)
    # A static library's private dependencies show as $<LINK_ONLY:name>.
    if(t MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
      set(t ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    get_target_property(imported ${t} IMPORTED)
    if(imported OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The units' needs and the two packages, with what they link: the libraries to install.
riscv_link_closure(linked pelmora_unit kestrow_unit ostrand fenlock)
set(installed_libraries "")
foreach(t ${linked})
  get_target_property(type ${t} TYPE)
  if(NOT type STREQUAL "OBJECT_LIBRARY")
    list(APPEND installed_libraries ${t})
  endif()
endforeach()

# A sanitized build's libraries need the sanitizers' run-time in whatever links them.
if(RISCV_SANITIZE)
  target_link_options(kernel INTERFACE -fsanitize=address,undefined)
endif()

# Installed names that no other package's libraries take; libostrand.a and libfenlock.a keep
# their own names.
foreach(t ${installed_libraries})
  if(NOT t MATCHES "^(ostrand|fenlock)$")
    set_target_properties(${t} PROPERTIES OUTPUT_NAME riscv_gates_${t})
  endif()
endforeach()

# The tree's header folders serve the build alone: an installed target's headers lie in the
# package's folder, which install(TARGETS ... INCLUDES DESTINATION) below names, so each
# target's include directories become build-only (an install-only one is dropped). The headers
# of a plain include directory and of a build-only one named include go to the package's folder
# with their paths below it; any other build-only directory (such as a folder internal/ of
# what modules share in the tree alone) is never installed.
set(header_dirs "")
foreach(t ${linked})
  get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT dirs)
    continue()
  endif()
  set(build_dirs "")
  foreach(dir ${dirs})
    if(dir MATCHES "^\\$<BUILD_INTERFACE:([^$<>]+)>$")
      set(dir ${CMAKE_MATCH_1})
      get_filename_component(name ${dir} NAME)
      if(name STREQUAL "include")
        list(APPEND header_dirs ${dir})
      endif()
    elseif(dir MATCHES "^\\$<")
      continue()
    else()
      list(APPEND header_dirs ${dir})
    endif()
    list(APPEND build_dirs "$<BUILD_INTERFACE:${dir}>")
  endforeach()
  set_target_properties(${t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${build_dirs}")
endforeach()
list(REMOVE_DUPLICATES header_dirs)
foreach(dir ${header_dirs})
  file(GLOB_RECURSE headers RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.h)
  foreach(h ${headers})
    get_filename_component(sub ${h} DIRECTORY)
    install(FILES ${dir}/${h} DESTINATION ${RISCV_INCLUDE_INSTALL_DIR}/${sub})
  endforeach()
endforeach()

install(TARGETS ${installed_libraries} EXPORT riscv_gates_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${RISCV_INCLUDE_INSTALL_DIR})

# The elaboration units and the kernel's main, as objects.
install(FILES ${PROJECT_BINARY_DIR}/e~pelmora.o ${PROJECT_BINARY_DIR}/e~kestrow.o
        DESTINATION ${RISCV_UNIT_INSTALL_DIR})
install(FILES $<TARGET_OBJECTS:kernel_main> DESTINATION ${RISCV_UNIT_INSTALL_DIR}
        RENAME kernel_main.o)

# riscv_gates::<unit>_unit: the unit's object and the kernel's main, then the libraries that
# the unit links (a program linking it directly gets the objects: they are link items of their
# own). Only the installed package has these targets; in the tree the programs link the units.
foreach(unit pelmora kestrow)
  add_library(${unit}_unit_package INTERFACE)
  set_target_properties(${unit}_unit_package PROPERTIES EXPORT_NAME ${unit}_unit)
  get_target_property(libs ${unit}_unit INTERFACE_LINK_LIBRARIES)
  target_link_libraries(${unit}_unit_package INTERFACE
    "$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${RISCV_UNIT_INSTALL_DIR}/e~${unit}.o>"
    "$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${RISCV_UNIT_INSTALL_DIR}/kernel_main.o>"
    ${libs} kernel)
  install(TARGETS ${unit}_unit_package EXPORT riscv_gates_targets
          INCLUDES DESTINATION ${RISCV_INCLUDE_INSTALL_DIR})
endforeach()

get_property(bench_programs GLOBAL PROPERTY RISCV_BENCH_PROGRAMS)
install(TARGETS ${bench_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT riscv_gates_targets NAMESPACE riscv_gates:: FILE riscv_gatesTargets.cmake
        DESTINATION ${RISCV_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/riscv_gatesConfig.cmake.in
  ${PROJECT_BINARY_DIR}/riscv_gatesConfig.cmake
  INSTALL_DESTINATION ${RISCV_CMAKE_INSTALL_DIR}
  PATH_VARS RISCV_UNIT_INSTALL_DIR)
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/riscv_gatesConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/riscv_gatesConfig.cmake
        ${PROJECT_BINARY_DIR}/riscv_gatesConfigVersion.cmake
        DESTINATION ${RISCV_CMAKE_INSTALL_DIR})
