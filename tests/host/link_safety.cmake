# A cleaned folder that holds Unix symbolic links (which Wine lists as reparse
# points) to a folder and to a file outside it: cleaning must remove nothing
# and overwrite nothing behind the links. The links are made here, on the host
# side, because a program inside Wine cannot make them.
add_test(NAME link_safety
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/link_safety.sh ${CMAKE_BINARY_DIR} ${SWEEPORA_PREFIX_ROOT})
set_tests_properties(link_safety PROPERTIES TIMEOUT 600)
