# liborvo.so exports exactly the ORVO_API names of include/orvo.h (read
# from the header, so the list follows it) and carries a SONAME.
find_program(ORVO_NM NAMES nm)
find_program(ORVO_OBJDUMP NAMES objdump)
if(ORVO_NM AND ORVO_OBJDUMP)
  add_test(NAME exported_symbols
    COMMAND ${CMAKE_COMMAND}
      -DNM=${ORVO_NM}
      -DOBJDUMP=${ORVO_OBJDUMP}
      -DLIBRARY=$<TARGET_FILE:orvo>
      -DHEADER=${PROJECT_SOURCE_DIR}/include/orvo.h
      -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/scripts/check_exported_symbols.cmake)
else()
  message(STATUS "nm/objdump not found: exported symbol check skipped")
endif()
