# Both programs' screens through the terminal front-end in tmux, checked
# against the same screens drawn headless.
add_executable(terminal_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/terminal_screens_test.cpp)
target_link_libraries(terminal_e2e_tests PRIVATE platform test_support GTest::gtest_main)
target_compile_definitions(terminal_e2e_tests PRIVATE
  ZELTRO_EXE="$<TARGET_FILE:zeltro>"
  MIRVAN_EXE="$<TARGET_FILE:mirvan>"
  DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(terminal_e2e_tests zeltro mirvan)
gtest_discover_tests(terminal_e2e_tests)
