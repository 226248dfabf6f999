# ZELTRO driven headless by key scripts, each test in a fresh folder.
if(TARGET zeltro)
  add_executable(zeltro_e2e_tests
    zeltro_runs_test.cpp
    zeltro_screens_test.cpp
    zeltro_faults_test.cpp
    run_script_test.cpp
    zeltro_key_help_test.cpp
  )
  target_link_libraries(zeltro_e2e_tests PRIVATE test_support GTest::gtest_main)
  target_compile_definitions(zeltro_e2e_tests PRIVATE
    ZELTRO_EXE="$<TARGET_FILE:zeltro>"
    ZELTRO_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
    RUN_SCRIPT="${PROJECT_SOURCE_DIR}/run")
  add_dependencies(zeltro_e2e_tests zeltro)
  gtest_discover_tests(zeltro_e2e_tests)
endif()
