# The many-threads stress program (tests/stress).  The test command also
# builds it alone under ThreadSanitizer (its own build directory, only
# this target) and runs it there, where any report fails it.
find_package(Threads REQUIRED)
add_executable(thread_stress ${CMAKE_CURRENT_SOURCE_DIR}/stress/thread_stress.cpp)
target_link_libraries(thread_stress PRIVATE orvo_test_support Threads::Threads)
add_test(NAME thread_stress COMMAND thread_stress 8 3)
set_tests_properties(thread_stress PROPERTIES TIMEOUT 600
  ENVIRONMENT "ORVO_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp;TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1")
