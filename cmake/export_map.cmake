# Linker version scripts made from the exported declarations of a public
# header (those that start a line with its export macro).  Hidden
# visibility already keeps a library's own code private; the script also
# keeps private what C++ headers force to default visibility (static
# locals of standard-library templates, functions a third-party header
# declares), so the library exports exactly its C interface.
function(orvo_export_map target header macro)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} header_text)
  string(REGEX MATCHALL "(^|\n)${macro}[^(;[]+" decls "${header_text}")
  set(names)
  foreach(decl IN LISTS decls)
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*[ \t\r\n*]*$" name "${decl}")
    string(REGEX REPLACE "[ \t\r\n*]+$" "" name "${name}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(JOIN names ";\n    " export_list)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map}
    CONTENT "{\n  global:\n    ${export_list};\n  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

orvo_export_map(orvo ${CMAKE_CURRENT_SOURCE_DIR}/include/orvo.h ORVO_API)
