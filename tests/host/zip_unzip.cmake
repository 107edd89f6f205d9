# Host-side checks of the backup archives and of file removal under Wine: a small
# tool writes archives (or removes files) inside the test prefix, then the host's
# own tools look at the result.
add_executable(zipcheck_tool ${CMAKE_CURRENT_LIST_DIR}/zipcheck_tool.cpp ${CMAKE_SOURCE_DIR}/res/tests.rc)
target_link_libraries(zipcheck_tool PRIVATE sweepora_core)

# Entries of every kind, appended in several calls: unzip -t must pass, unzip -l
# must list every name (the UTF-8 one included).
add_test(NAME zip_unzip
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_unzip.sh archive $<TARGET_FILE:zipcheck_tool> ${CMAKE_SOURCE_DIR})
# A file of more than 4 GiB goes into a zip64 entry that unzip -t accepts.
add_test(NAME zip_unzip_zip64
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_unzip.sh zip64 $<TARGET_FILE:zipcheck_tool> ${CMAKE_SOURCE_DIR})
# An archive written across checkpoints and a stop, and one a killed run left,
# repaired: unzip -t must pass on both and give back every file.
add_test(NAME zip_unzip_runs
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_unzip.sh runs $<TARGET_FILE:zipcheck_tool> ${CMAKE_SOURCE_DIR})
# Unix symbolic links made with ln -s (Wine shows them as plain files): no deletion
# method may touch the target's data, name or mode.
add_test(NAME removal_unix_symlink
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/zip_unzip.sh symlink $<TARGET_FILE:zipcheck_tool> ${CMAKE_SOURCE_DIR})
set_tests_properties(zip_unzip zip_unzip_zip64 zip_unzip_runs removal_unix_symlink PROPERTIES
  ENVIRONMENT "SWEEPORA_PREFIX_ROOT=${SWEEPORA_PREFIX_ROOT}"
  TIMEOUT 600)
