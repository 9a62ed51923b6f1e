# orvoinfo --check over 1,000 files against the text report: needs the
# tool and the test fixture that writes the files.
if(TARGET orvoinfo_check_bench)
  if(TARGET orvoinfo)
    target_sources(orvoinfo_check_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/tiff_fixture.cpp)
    target_compile_definitions(orvoinfo_check_bench PRIVATE ORVO_ORVOINFO="$<TARGET_FILE:orvoinfo>")
    add_dependencies(orvoinfo_check_bench orvoinfo)
  else()
    set_target_properties(orvoinfo_check_bench PROPERTIES EXCLUDE_FROM_ALL ON)
    message(STATUS "tools not built: orvoinfo_check_bench is left out")
  endif()
endif()
