# What `cmake --install` delivers: the packages ostrand and fenlock with the kernel and IEEE
# libraries they need, their headers, the elaboration units e~pelmora.o and e~kestrow.o, the
# five test bench programs, and the CMake package riscv_gates (find_package(riscv_gates CONFIG),
# targets riscv_gates::ostrand, riscv_gates::fenlock, riscv_gates::kernel, riscv_gates::ieee).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Installed names that no other package's libraries take; libostrand.a and libfenlock.a keep
# their own names.
set_target_properties(kernel PROPERTIES OUTPUT_NAME riscv_gates_kernel EXPORT_NAME kernel)
set_target_properties(ieee PROPERTIES OUTPUT_NAME riscv_gates_ieee EXPORT_NAME ieee)
set_target_properties(ostrand PROPERTIES EXPORT_NAME ostrand)
set_target_properties(fenlock PROPERTIES EXPORT_NAME fenlock)

# A sanitized build's libraries need the sanitizers' run-time in whatever links them.
if(RISCV_SANITIZE)
  target_link_options(kernel INTERFACE -fsanitize=address,undefined)
endif()

set(RISCV_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/riscv_gates)
set(RISCV_UNIT_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/riscv_gates)

install(TARGETS kernel ieee ostrand fenlock EXPORT riscv_gates_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(dir kernel ieee common riscv_core/ostrand/rtl)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/include/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
endforeach()

install(TARGETS pelmora sulvane tavisk quenlow dromely RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/e~pelmora.o ${PROJECT_BINARY_DIR}/e~kestrow.o
        DESTINATION ${RISCV_UNIT_INSTALL_DIR})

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
