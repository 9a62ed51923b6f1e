# The tools tests (tools_test and every tools_*_test) run the built
# orvoinfo and orvoapply as separate programs; they learn where the
# programs are from these definitions.  fault_shim is preloaded into a tool
# to make it fail on demand.
if(TARGET orvoinfo AND TARGET orvoapply)
  add_library(fault_shim MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tools/fault_shim.cpp)
  target_link_libraries(fault_shim PRIVATE TIFF::TIFF ${CMAKE_DL_LIBS})
  get_property(test_targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(test IN LISTS test_targets)
    if(NOT test MATCHES "^tools(_.*)?_test$")
      continue()
    endif()
    target_compile_definitions(${test} PRIVATE
      ORVOINFO_PATH="$<TARGET_FILE:orvoinfo>"
      ORVOAPPLY_PATH="$<TARGET_FILE:orvoapply>"
      FAULT_SHIM_PATH="$<TARGET_FILE:fault_shim>")
    add_dependencies(${test} orvoinfo orvoapply fault_shim)
    if(TARGET make_sample)
      target_compile_definitions(${test} PRIVATE
        MAKE_SAMPLE_PATH="$<TARGET_FILE:make_sample>")
      add_dependencies(${test} make_sample)
    endif()
  endforeach()
endif()
