# The key directory benchmark writes its TIFF files with the test fixture.
if(TARGET keydir_bench)
  target_sources(keydir_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/tiff_fixture.cpp)
endif()
