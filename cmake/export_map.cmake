# A linker version script made from the ORVO_API declarations of
# include/orvo.h.  Hidden visibility already keeps the library's own code
# private; the script also keeps private what C++ headers force to default
# visibility (static locals of standard-library templates), so liborvo.so
# exports exactly its C interface.
set(ORVO_EXPORT_HEADER ${CMAKE_CURRENT_SOURCE_DIR}/include/orvo.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORVO_EXPORT_HEADER})
file(READ ${ORVO_EXPORT_HEADER} orvo_export_header_text)
string(REGEX MATCHALL "(^|\n)ORVO_API[^(;[]+" orvo_export_decls "${orvo_export_header_text}")
set(orvo_export_names)
foreach(decl IN LISTS orvo_export_decls)
  string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*[ \t\r\n*]*$" name "${decl}")
  string(REGEX REPLACE "[ \t\r\n*]+$" "" name "${name}")
  list(APPEND orvo_export_names "${name}")
endforeach()
list(REMOVE_DUPLICATES orvo_export_names)
list(JOIN orvo_export_names ";\n    " orvo_export_list)
set(ORVO_EXPORT_MAP ${CMAKE_CURRENT_BINARY_DIR}/orvo.map)
file(CONFIGURE OUTPUT ${ORVO_EXPORT_MAP}
  CONTENT "{\n  global:\n    ${orvo_export_list};\n  local:\n    *;\n};\n")
target_link_options(orvo PRIVATE -Wl,--version-script=${ORVO_EXPORT_MAP})
set_property(TARGET orvo APPEND PROPERTY LINK_DEPENDS ${ORVO_EXPORT_MAP})
