# The JSON-to-pickle transcoder of the PROJ bridge, built alone with its
# test: it needs nothing but the standard library.
add_executable(pickle_of_json_test ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/pickle_of_json_test.cpp
  ${PROJECT_SOURCE_DIR}/proj/pickle_of_json.cpp)
target_include_directories(pickle_of_json_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pickle_of_json_test PRIVATE GTest::gtest_main)
gtest_discover_tests(pickle_of_json_test DISCOVERY_TIMEOUT 60)
