# PROJ for the side-by-side benchmark of definitions and PROJ.4 strings.
if(TARGET defn_vs_proj_bench)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ORVO_BENCH_PROJ QUIET IMPORTED_TARGET proj)
  endif()
  if(ORVO_BENCH_PROJ_FOUND)
    target_link_libraries(defn_vs_proj_bench PRIVATE PkgConfig::ORVO_BENCH_PROJ)
  else()
    message(STATUS "PROJ not found: defn_vs_proj_bench times orvo only")
  endif()
endif()

# The same for the exact PROJ.4 string's benchmark.
if(TARGET exact_proj4_bench AND ORVO_BENCH_PROJ_FOUND)
  target_link_libraries(exact_proj4_bench PRIVATE PkgConfig::ORVO_BENCH_PROJ)
endif()
