# Installs the build into a fresh prefix and compiles each installed header on its own (the
# project headers/). Arguments: BUILD_DIR, WORK_DIR, SOURCE_DIR, CXX_COMPILER,
# WARNINGS_AS_ERRORS.
include(${CMAKE_CURRENT_LIST_DIR}/install_support.cmake)
install_into_fresh_prefix()
# No build type: the headers are compiled, never run.
build_downstream(build ${SOURCE_DIR} -DCMAKE_BUILD_TYPE= -DHEADER_DIR=${prefix}/include/riscv_gates
                 -DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS})
file(REMOVE_RECURSE ${WORK_DIR})
