# The PROJ bridge's keys from a system against PROJ's own identification.
# It links the shared libraries (one liborvo in the program, the one the
# bridge uses) and PROJ for its side of the ratio.
if(TARGET orvo_proj)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ORVO_BENCH_BRIDGE_PROJ QUIET IMPORTED_TARGET proj)
  endif()
  if(ORVO_BENCH_BRIDGE_PROJ_FOUND)
    add_executable(crs_keys_bench ${CMAKE_CURRENT_SOURCE_DIR}/proj_bridge/crs_keys_bench.cpp)
    target_include_directories(crs_keys_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests
                               ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(crs_keys_bench PRIVATE orvo_proj orvo benchmark::benchmark
                          PkgConfig::ORVO_BENCH_BRIDGE_PROJ)
    target_compile_definitions(crs_keys_bench PRIVATE ORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endif()
