# Whole-program runs of mirvan: the built program driven headless by key
# scripts in a temporary folder.
add_executable(mirvan_e2e_tests
  ${CMAKE_CURRENT_LIST_DIR}/mirvan_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirvan_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirvan_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirvan_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mirvan_key_help_test.cpp
)
target_link_libraries(mirvan_e2e_tests PRIVATE current_clamp test_support GTest::gtest_main)
target_compile_definitions(mirvan_e2e_tests PRIVATE
  MIRVAN_EXE="$<TARGET_FILE:mirvan>"
  MIRVAN_CSV_EXE="$<TARGET_FILE:mirvan-csv>"
  MIRVAN_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(mirvan_e2e_tests mirvan mirvan-csv)
gtest_discover_tests(mirvan_e2e_tests)
