# The test of orvoinfo's JSON, WKT, PROJJSON, longitude/latitude and
# EPSG:CODE outputs runs the built tool and compares with PROJ (linked
# into the test, as into the tool) and with the JSON schema in docs/,
# through Python's jsonschema module.
# Without the tools the test program only says it was skipped.
if(NOT TARGET orvoinfo_outputs_test OR NOT TARGET orvoinfo)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(ORVO_OUTPUTS_PROJ REQUIRED IMPORTED_TARGET proj)
find_package(nlohmann_json 3.2 REQUIRED)
target_link_libraries(orvoinfo_outputs_test PRIVATE PkgConfig::ORVO_OUTPUTS_PROJ
  nlohmann_json::nlohmann_json)

# The system's Python first: Debian's python3-jsonschema belongs to it.
set(ORVO_JSON_VALIDATOR_PYTHON "")
foreach(python /usr/bin/python3 python3)
  find_program(candidate_python NAMES ${python} NO_CACHE)
  if(candidate_python)
    execute_process(COMMAND ${candidate_python} -c "import jsonschema"
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      set(ORVO_JSON_VALIDATOR_PYTHON ${candidate_python})
      break()
    endif()
  endif()
  unset(candidate_python)
endforeach()
if(NOT ORVO_JSON_VALIDATOR_PYTHON)
  message(STATUS "No Python with jsonschema (python3-jsonschema): the schema "
                 "checks of orvoinfo --json will fail")
endif()

target_compile_definitions(orvoinfo_outputs_test PRIVATE
  ORVOINFO_PATH="$<TARGET_FILE:orvoinfo>"
  ORVO_JSON_VALIDATOR_PYTHON="${ORVO_JSON_VALIDATOR_PYTHON}")
add_dependencies(orvoinfo_outputs_test orvoinfo)
