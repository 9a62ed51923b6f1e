# The tools test runs the built orvoinfo and orvoapply as separate
# programs; it learns where they are from these definitions.
if(TARGET tools_test AND TARGET orvoinfo AND TARGET orvoapply)
  target_compile_definitions(tools_test PRIVATE
    ORVOINFO_PATH="$<TARGET_FILE:orvoinfo>"
    ORVOAPPLY_PATH="$<TARGET_FILE:orvoapply>")
  add_dependencies(tools_test orvoinfo orvoapply)
  if(TARGET make_sample)
    target_compile_definitions(tools_test PRIVATE
      MAKE_SAMPLE_PATH="$<TARGET_FILE:make_sample>")
    add_dependencies(tools_test make_sample)
  endif()
endif()
