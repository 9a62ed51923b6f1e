# The native side of the JavaScript package's benchmark reads its corpus
# with the test fixture.
if(TARGET tag_values_bench)
  target_sources(tag_values_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/tiff_fixture.cpp)
endif()
