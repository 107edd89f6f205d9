# Hidden runs of sweepora.exe itself against hostile fixtures made with the host's
# tools (names holding a backslash, look-alike names with a trailing dot or blank,
# Unix links of every kind, a link in the recycle bin, a bin that cannot take a
# file, an empty backup path, failing categories), in a Wine prefix of the test's
# own: every byte outside each target survives, under every deletion method.
add_test(NAME hostile_fixtures
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/hostile_fixtures.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(hostile_fixtures PROPERTIES TIMEOUT 900)
