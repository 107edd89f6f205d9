# GoogleTest from Debian's sources, built with the same cross toolchain.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Every test exe runs through Wine inside the build tree's own prefix.
set(SWEEPORA_PREFIX_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Root of the test Wine prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)

# sweepora_add_test(NAME src...): one test executable, one CTest entry.
function(sweepora_add_test name)
  add_executable(${name} ${ARGN} ${CMAKE_SOURCE_DIR}/res/tests.rc)
  target_link_libraries(${name} PRIVATE sweepora_test_support sweepora_core)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
  add_test(NAME ${name} COMMAND ${name} ${${name}_ARGS})
  # The test programs share one Wine desktop: a window that another program
  # activates takes the keyboard focus from this one's windows, so the programs
  # that drive windows by key run one at a time.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SWEEPORA_PREFIX_ROOT=${SWEEPORA_PREFIX_ROOT};SWEEPORA_BIN=${CMAKE_BINARY_DIR}"
    TIMEOUT 900 RUN_SERIAL TRUE)
  add_dependencies(${name} sweepora)
endfunction()
