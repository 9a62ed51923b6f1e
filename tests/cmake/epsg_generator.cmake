# Tests of the EPSG table generator, orvo-epsg-csv.
#
# Included by tests/CMakeLists.txt, this file registers the tests; run
# with `cmake -P`, it is their driver (MODE=reproduce or MODE=bad_input).

if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(NOT TARGET orvo-epsg-csv)
    message(STATUS "orvo-epsg-csv is not built: its tests are left out")
    return()
  endif()
  set(ORVO_PROJ_DB "/usr/share/proj/proj.db" CACHE FILEPATH
      "PROJ database that the generator test reads")
  set(epsg_generator_work "${CMAKE_CURRENT_BINARY_DIR}/tmp/epsg_generator")

  # A fresh run reproduces the committed tables when the database holds the
  # EPSG version that they were made from; otherwise the test says why and
  # is reported as skipped.
  add_test(NAME epsg_generator_reproduces_tables
    COMMAND ${CMAKE_COMMAND} -DMODE=reproduce
      -DGENERATOR=$<TARGET_FILE:orvo-epsg-csv>
      -DPROJ_DB=${ORVO_PROJ_DB}
      -DCOMMITTED=${PROJECT_SOURCE_DIR}/data/epsg_csv
      -DWORK=${epsg_generator_work}/reproduce
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(epsg_generator_reproduces_tables PROPERTIES
    SKIP_REGULAR_EXPRESSION "EPSG table comparison skipped")

  add_test(NAME epsg_generator_rejects_bad_databases
    COMMAND ${CMAKE_COMMAND} -DMODE=bad_input
      -DGENERATOR=$<TARGET_FILE:orvo-epsg-csv>
      -DWORK=${epsg_generator_work}/bad_input
      -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()

# ---------------------------------------------------------------- driver

set(epsg_tables pcs.csv gcs.csv datum.csv ellipsoid.csv prime_meridian.csv
    unit_of_measure.csv vertcs.csv projop_wparm.csv)

# Fails unless the two directories hold byte-identical tables.
function(expect_same_tables first second what)
  foreach(table IN LISTS epsg_tables)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                            ${first}/${table} ${second}/${table}
                    RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "${table} differs ${what}")
    endif()
  endforeach()
endfunction()

function(run_generator out_dir)
  execute_process(COMMAND ${GENERATOR} --proj-db ${PROJ_DB} ${out_dir}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "orvo-epsg-csv into ${out_dir} failed (${rc}): ${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "reproduce")
  if(NOT EXISTS ${PROJ_DB})
    message("EPSG table comparison skipped: no PROJ database at ${PROJ_DB}")
    return()
  endif()

  # Into a new directory, then into one that holds another file: same
  # tables, and the other file stays.
  run_generator(${WORK}/fresh)
  file(WRITE ${WORK}/existing/keep.txt "kept\n")
  run_generator(${WORK}/existing)
  if(NOT EXISTS ${WORK}/existing/keep.txt)
    message(FATAL_ERROR "the generator removed another file of its output directory")
  endif()
  expect_same_tables(${WORK}/fresh ${WORK}/existing "between two runs on the same database")
  file(GLOB leftovers ${WORK}/*.tmp-*)
  if(leftovers)
    message(FATAL_ERROR "temporary directories left behind: ${leftovers}")
  endif()

  execute_process(COMMAND ${GENERATOR} --proj-db ${PROJ_DB} --epsg-version
                  RESULT_VARIABLE rc OUTPUT_VARIABLE db_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "orvo-epsg-csv --epsg-version failed (${rc})")
  endif()
  file(STRINGS ${COMMITTED}/README.md version_line REGEX "EPSG version: ")
  string(REGEX REPLACE ".*EPSG version: *([^ ]+).*" "\\1" committed_version "${version_line}")
  if(NOT db_version STREQUAL committed_version)
    message("EPSG table comparison skipped: ${PROJ_DB} holds EPSG ${db_version}, "
            "the committed tables are EPSG ${committed_version}")
    return()
  endif()
  expect_same_tables(${WORK}/fresh ${COMMITTED}
                     "from the committed table (EPSG ${committed_version})")
  message(STATUS "tables of EPSG ${db_version} reproduced byte for byte")

elseif(MODE STREQUAL "bad_input")
  # Not SQLite at all; an empty file, which SQLite opens as a database
  # without tables; a path that does not exist.
  file(WRITE ${WORK}/text.db "pcs.csv,gcs.csv\n")
  file(WRITE ${WORK}/empty.db "")
  foreach(db IN ITEMS text.db empty.db missing.db)
    set(out_dir ${WORK}/out_${db})
    execute_process(COMMAND ${GENERATOR} --proj-db ${WORK}/${db} ${out_dir}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
      message(FATAL_ERROR "orvo-epsg-csv accepted ${db}")
    endif()
    if(NOT err MATCHES "${db}")
      message(FATAL_ERROR "the message for ${db} does not name the file: ${err}")
    endif()
    if(EXISTS ${out_dir})
      message(FATAL_ERROR "orvo-epsg-csv made ${out_dir} from ${db}")
    endif()
  endforeach()
  file(GLOB leftovers ${WORK}/*.tmp-*)
  if(leftovers)
    message(FATAL_ERROR "temporary directories left behind: ${leftovers}")
  endif()

else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
