# The comparison of orvo's PROJ.4 strings with PROJ for every EPSG
# projected system of the bundled tables.  PROJ is linked into this check
# program only, never into liborvo.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ORVO_PROJ QUIET IMPORTED_TARGET proj)
endif()
if(NOT ORVO_PROJ_FOUND)
  message(STATUS "PROJ not found: the PROJ comparison check is not built")
  return()
endif()

add_executable(proj_check ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/proj_check.cpp)
target_link_libraries(proj_check PRIVATE orvo_internal PkgConfig::ORVO_PROJ)
target_include_directories(proj_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_test(NAME proj_check
  COMMAND proj_check ${PROJECT_SOURCE_DIR}/data/epsg_csv)
set_tests_properties(proj_check PROPERTIES TIMEOUT 120)

# The exact PROJ.4 string read back by PROJ, case by case.
add_executable(exact_proj4_test ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/exact_proj4_test.cpp)
target_link_libraries(exact_proj4_test PRIVATE orvo_test_support GTest::gtest_main
                      PkgConfig::ORVO_PROJ)
gtest_discover_tests(exact_proj4_test DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "ORVO_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")

# Keys from PROJ's texts of every code, through the PROJ bridge (which
# links the shared liborvo: one copy of the library in the program).
if(TARGET orvo_proj)
  find_package(Threads REQUIRED)
  add_executable(crs_registry_check ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/crs_registry_check.cpp)
  target_link_libraries(crs_registry_check PRIVATE orvo_proj orvo PkgConfig::ORVO_PROJ Threads::Threads)
  target_include_directories(crs_registry_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME crs_registry_check
    COMMAND crs_registry_check ${PROJECT_SOURCE_DIR}/data/epsg_csv 4)
  set_tests_properties(crs_registry_check PROPERTIES TIMEOUT 600 PROCESSORS 4)
endif()

# The bridge's C interface (the shared libraries, as a user's program).
if(TARGET orvo_proj)
  add_executable(proj_bridge_test ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/proj_bridge_test.cpp)
  target_compile_definitions(proj_bridge_test PRIVATE ORVO_CSV_DIR="${PROJECT_SOURCE_DIR}/data/epsg_csv")
  target_link_libraries(proj_bridge_test PRIVATE orvo_proj orvo GTest::gtest_main Threads::Threads)
  gtest_discover_tests(proj_bridge_test DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVO_CSV=${PROJECT_SOURCE_DIR}/data/epsg_csv")
endif()

# Longitude/latitude through the bridge's operations and its own inverse
# against PROJ's own operation, for the EPSG projected systems of the
# bundled tables.
if(TARGET orvo_proj)
  # The bridge's own inverse is compiled in as well, next to PROJ itself
  # (for its lists of names and its operations of strings).
  add_executable(lonlat_operation_test ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/lonlat_operation_test.cpp
    ${PROJECT_SOURCE_DIR}/proj/inverse_projection.cpp)
  target_include_directories(lonlat_operation_test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(lonlat_operation_test PRIVATE orvo_proj GTest::gtest_main
                        PkgConfig::ORVO_PROJ)
  pkg_get_variable(ORVO_PROJ_TEST_DATA_DIR proj datadir)
  target_compile_definitions(lonlat_operation_test PRIVATE
    ORVO_TABLES_DIR="${PROJECT_SOURCE_DIR}/data/epsg_csv"
    ORVO_PROJ_DATA_DIR="${ORVO_PROJ_TEST_DATA_DIR}")
  gtest_discover_tests(lonlat_operation_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 240)
endif()

# The JSON texts of the bridge: escapes, bytes that are not UTF-8, numbers.
if(TARGET orvo_proj)
  add_executable(json_text_test ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/json_text_test.cpp)
  target_link_libraries(json_text_test PRIVATE orvo_proj orvo GTest::gtest_main)
  gtest_discover_tests(json_text_test DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVO_CSV=${PROJECT_SOURCE_DIR}/data/epsg_csv")
endif()

# The row queue of catalogues read by several threads.
if(TARGET orvo_proj)
  add_executable(row_queue_test ${CMAKE_CURRENT_SOURCE_DIR}/proj_check/row_queue_test.cpp)
  target_compile_definitions(row_queue_test PRIVATE
    ORVO_SAMPLE_TIFF="${PROJECT_SOURCE_DIR}/examples/utm33n_sample.tif")
  target_link_libraries(row_queue_test PRIVATE orvo_proj orvo GTest::gtest_main Threads::Threads)
  gtest_discover_tests(row_queue_test DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ORVO_CSV=${PROJECT_SOURCE_DIR}/data/epsg_csv")
endif()
