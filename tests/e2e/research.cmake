# Runs without the keyboard of both programs: batch runs, sweeps, the
# cluster paths and the figures, each test in a fresh folder seeded from data/.
if(TARGET zeltro AND TARGET mirvan)
  add_executable(research_e2e_tests
    ${CMAKE_CURRENT_LIST_DIR}/research_runs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/research_figures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/research_tidy_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/research_slurm_test.cpp
  )
  target_link_libraries(research_e2e_tests PRIVATE test_support GTest::gtest_main)
  target_compile_definitions(research_e2e_tests PRIVATE
    ZELTRO_EXE="$<TARGET_FILE:zeltro>"
    MIRVAN_EXE="$<TARGET_FILE:mirvan>"
    ZELTRO_CSV_EXE="$<TARGET_FILE:zeltro-csv>"
    MIRVAN_CSV_EXE="$<TARGET_FILE:mirvan-csv>"
    DATA_DIR="${PROJECT_SOURCE_DIR}/data"
    ONE_NODE_SLURM="${CMAKE_CURRENT_LIST_DIR}/one_node_slurm.sh")
  add_dependencies(research_e2e_tests zeltro mirvan zeltro-csv mirvan-csv)
  gtest_discover_tests(research_e2e_tests)
endif()
