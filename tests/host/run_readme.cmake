# The README's run command as a newcomer types it, on the build this suite made,
# each in a Wine prefix of its own inside the build tree: `scripts/run.sh -h`
# with no X display, and `scripts/run.sh` under a private X server. run.sh
# builds before it starts the program; on this build that finds nothing to do,
# but it must not do so while another test builds in the same tree or reads
# what a build writes, hence run alone.
add_test(NAME run_readme_unattended
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_readme.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} unattended)
add_test(NAME run_readme_window
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_readme.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} window)
set_tests_properties(run_readme_unattended run_readme_window PROPERTIES
  TIMEOUT 900 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
