# The failing-allocation check (scripts/alloc_failure.sh): its driver
# replaces the process's malloc, which the sanitizer runtime owns in a
# sanitizer build, so it is built and run in normal builds only.
if(NOT ORVO_SANITIZE)
  add_executable(orvo_alloc_failure ${CMAKE_CURRENT_SOURCE_DIR}/alloc_failure/driver.c)
  set_target_properties(orvo_alloc_failure PROPERTIES
    C_STANDARD 99 C_STANDARD_REQUIRED ON LINKER_LANGUAGE C)
  target_link_libraries(orvo_alloc_failure PRIVATE orvo)
  add_test(NAME alloc_failure_read_edit_write
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/alloc_failure.sh
      --driver $<TARGET_FILE:orvo_alloc_failure>
      ${CMAKE_CURRENT_BINARY_DIR}/tmp/alloc_failure)
endif()
