# The library built without libtiff (ORVO_WITHOUT_LIBTIFF) in a build tree
# of its own: liborvo.so needs no libtiff and names none of its symbols,
# and a C program against its header reads keys from tag values.  Only in
# the normal build (the sanitizer build would compile it once more for
# the same check).
#
# Included by tests/CMakeLists.txt, this file registers the test; run with
# `cmake -P`, it is the test's driver.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(NOT ORVO_SANITIZE)
    find_program(ORVO_READELF NAMES readelf REQUIRED)
    find_program(ORVO_NM NAMES nm REQUIRED)
    add_test(NAME without_libtiff_build
      COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DWORK=${CMAKE_CURRENT_BINARY_DIR}/tmp/without_libtiff
        -DC_COMPILER=${CMAKE_C_COMPILER}
        -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DREADELF=${ORVO_READELF}
        -DNM=${ORVO_NM}
        -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(without_libtiff_build PROPERTIES TIMEOUT 600)
  endif()
  return()
endif()

# ---------------------------------------------------------------- driver

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(build ${WORK}/build)
file(MAKE_DIRECTORY ${WORK})
# The build tree stays between runs, so only changed sources compile again.
run("configuring" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_BUILD_TYPE=Release
    -DORVO_WITHOUT_LIBTIFF=ON -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
run("building" ${CMAKE_COMMAND} --build ${build} --target orvo --parallel 2)
set(library ${build}/liborvo.so)

run("readelf" ${READELF} -d ${library})
if(run_output MATCHES "libtiff")
  message(FATAL_ERROR "the library without libtiff needs it:\n${run_output}")
endif()
run("nm" ${NM} -D --undefined-only ${library})
if(run_output MATCHES "TIFF")
  message(FATAL_ERROR "the library without libtiff names libtiff's symbols:\n${run_output}")
endif()
run("nm" ${NM} -D --defined-only ${library})
foreach(symbol ORVONewFromTagValues _ORVOcalloc ORVOGetExactProj4Defn)
  if(NOT run_output MATCHES "${symbol}")
    message(FATAL_ERROR "the library without libtiff lacks ${symbol}")
  endif()
endforeach()
if(run_output MATCHES "XTIFFOpen")
  message(FATAL_ERROR "the library without libtiff exports XTIFFOpen")
endif()

run("compiling the C program" ${C_COMPILER} -std=c99 -Wall -Wextra -Werror
    -DORVO_WITHOUT_LIBTIFF -I${SOURCE_DIR}/include
    ${SOURCE_DIR}/tests/c_consumer/tag_values_check.c -o ${WORK}/tag_values_check
    -L${build} -lorvo -Wl,-rpath,${build})
run("running the C program" ${WORK}/tag_values_check)
foreach(expected "PCS 32633, GCS 4326" "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996"
        "500300.000 4999700.000")
  string(FIND "${run_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "'${expected}' not in the output:\n${run_output}")
  endif()
endforeach()
