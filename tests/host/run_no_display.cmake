# scripts/run.sh without an X display: one line saying what is needed, a
# non-zero status, and nothing installed, built or started.
add_test(NAME run_without_display
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_no_display.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(run_without_display PROPERTIES TIMEOUT 300)
