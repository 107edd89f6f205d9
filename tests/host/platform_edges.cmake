# Hidden runs of sweepora.exe, and restores through a small tool, against what the
# platform hides: Linux mounts in the temporary folder and on a restore's way,
# a sparse 8 GiB file under the overwrite, names and paths past 260 characters,
# the program folder met by the drive scans, a list line longer than any path.
add_executable(edges_tool ${CMAKE_CURRENT_LIST_DIR}/edges_tool.cpp ${CMAKE_SOURCE_DIR}/res/tests.rc)
target_link_libraries(edges_tool PRIVATE sweepora_core)
add_test(NAME platform_edges
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/platform_edges.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} $<TARGET_FILE:edges_tool>)
set_tests_properties(platform_edges PROPERTIES TIMEOUT 1500)
