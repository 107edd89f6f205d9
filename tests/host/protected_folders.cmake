# Hidden runs of sweepora.exe with a plug-in and user-defined folders that name
# the folder above the profile, the profile, the Windows folder and the 32-bit
# system folder through another drive letter, a letter mapped onto the profile
# and bind mounts elsewhere on C:, in a Wine prefix of the test's own: nothing
# there is removed under any deletion method, and each folder is refused.
add_executable(protected_tool ${CMAKE_CURRENT_LIST_DIR}/protected_tool.cpp ${CMAKE_SOURCE_DIR}/res/tests.rc)
target_link_libraries(protected_tool PRIVATE sweepora_core)
add_test(NAME protected_folders
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/protected_folders.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
          $<TARGET_FILE:protected_tool>)
set_tests_properties(protected_folders PROPERTIES TIMEOUT 900)
