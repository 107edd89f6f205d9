# Each page of the main window drawn under Xvfb and checked for overlapping
# controls and texts that do not fit (formshot's layout check).
add_test(NAME main_pages_screenshots
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/main_pages_shot.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(main_pages_screenshots PROPERTIES TIMEOUT 900)
