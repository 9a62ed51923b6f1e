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
  # The same for the PROJ bridge: its C interface and nothing of PROJ's.
  if(TARGET orvo_proj)
    add_test(NAME exported_symbols_proj_bridge
      COMMAND ${CMAKE_COMMAND}
        -DNM=${ORVO_NM}
        -DOBJDUMP=${ORVO_OBJDUMP}
        -DLIBRARY=$<TARGET_FILE:orvo_proj>
        -DHEADER=${PROJECT_SOURCE_DIR}/include/orvo_proj.h
        -DMACRO=ORVO_PROJ_API
        -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/scripts/check_exported_symbols.cmake)
  endif()
else()
  message(STATUS "nm/objdump not found: exported symbol check skipped")
endif()
