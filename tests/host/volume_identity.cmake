# Removals and a restore racing a hostile user who swaps a folder for a link to,
# or mounts onto it, another tmpfs whose files carry the same numbers: the tool
# pauses between scan and removal (and mid-restore) while the host mounts, so the
# race happens every time, and every outside byte must survive.
add_executable(identity_tool ${CMAKE_CURRENT_LIST_DIR}/identity_tool.cpp ${CMAKE_SOURCE_DIR}/res/tests.rc)
target_link_libraries(identity_tool PRIVATE sweepora_core)
add_test(NAME volume_identity
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/volume_identity.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} $<TARGET_FILE:identity_tool>)
set_tests_properties(volume_identity PROPERTIES TIMEOUT 1500)
