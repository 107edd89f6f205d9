# The install step: help pages, tips and an empty Plugins folder shipped; the
# user's plug-ins kept across installs; a Plugins link left alone.
add_test(NAME install_program
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_program.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(install_program PROPERTIES TIMEOUT 120)
