# Both programs' screens through the terminal front-end in tmux, checked
# against the same screens drawn headless.
add_executable(e2e_terminal ${CMAKE_CURRENT_LIST_DIR}/terminal_screens_test.cpp)
target_link_libraries(e2e_terminal PRIVATE platform test_support GTest::gtest_main)
target_include_directories(e2e_terminal PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
target_compile_definitions(e2e_terminal PRIVATE
  ZELTRO_EXE="$<TARGET_FILE:zeltro>"
  MIRVAN_EXE="$<TARGET_FILE:mirvan>"
  DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(e2e_terminal zeltro mirvan)
gtest_discover_tests(e2e_terminal)
