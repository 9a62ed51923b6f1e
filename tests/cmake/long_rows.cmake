# Rows of hundreds of thousands of fields, under a time limit that only a
# split slower than linear in the fields exceeds (seconds against the
# minutes such a split takes).
add_executable(long_rows_test ${CMAKE_CURRENT_SOURCE_DIR}/long_rows/long_rows_test.cpp)
target_link_libraries(long_rows_test PRIVATE orvo_test_support GTest::gtest_main)
gtest_discover_tests(long_rows_test DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 30 ENVIRONMENT "ORVO_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
