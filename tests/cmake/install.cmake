# Installs the build into a temporary prefix (another one than it was
# configured for, as `cmake --install --prefix` does), then builds a small
# C program (examples/read_crs.c) against the installed package, once with
# find_package(orvo) and once with pkg-config, and runs both and the
# installed tools on the bundled sample.  Nothing tells the programs where
# the EPSG tables are: the installed library finds its own.
#
# Included by tests/CMakeLists.txt, this file registers the test; run with
# `cmake -P`, it is the test's driver.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  find_program(ORVO_PKG_CONFIG NAMES pkg-config pkgconf)
  set(install_sanitize_flags "")
  if(ORVO_SANITIZE)
    set(install_sanitize_flags "-fsanitize=address,undefined -fno-omit-frame-pointer")
  endif()
  add_test(NAME install_and_consume
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/tmp/install
      -DC_COMPILER=${CMAKE_C_COMPILER}
      -DPKG_CONFIG=${ORVO_PKG_CONFIG}
      -DEXTRA_FLAGS=${install_sanitize_flags}
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
      -DHAVE_TOOLS=$<TARGET_EXISTS:orvoinfo>
      -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()

# ---------------------------------------------------------------- driver

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_in text pattern what)
  string(FIND "${text}" "${pattern}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: '${pattern}' not found in:\n${text}")
  endif()
endfunction()

set(prefix ${WORK}/prefix)
set(sample ${SOURCE_DIR}/examples/utm33n_sample.tif)
set(example ${SOURCE_DIR}/examples/read_crs.c)
set(proj_example ${SOURCE_DIR}/examples/crs_wkt.c)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed include/orvo.h ${LIBDIR}/liborvo.so ${LIBDIR}/pkgconfig/orvo.pc
        include/orvo_proj.h ${LIBDIR}/liborvo_proj.so ${LIBDIR}/pkgconfig/orvo_proj.pc
        ${LIBDIR}/cmake/orvo/orvoConfig.cmake share/orvo/epsg_csv/pcs.csv
        share/orvo/epsg_csv/vertcs.csv)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "${installed} was not installed")
  endif()
endforeach()
# The table generator is a maintainer's tool, installed only on request.
if(EXISTS ${prefix}/bin/orvo-epsg-csv)
  message(FATAL_ERROR "orvo-epsg-csv was installed without being asked for")
endif()
file(GLOB man_pages ${SOURCE_DIR}/docs/man/*.1)
foreach(page IN LISTS man_pages)
  get_filename_component(page_name ${page} NAME)
  if(NOT EXISTS ${prefix}/share/man/man1/${page_name})
    message(FATAL_ERROR "the man page ${page_name} was not installed")
  endif()
endforeach()
file(GLOB soname_link ${prefix}/${LIBDIR}/liborvo.so.[0-9])
if(NOT soname_link)
  message(FATAL_ERROR "the SONAME link liborvo.so.N was not installed")
endif()

# The programs run in a directory of their own (see run), away from the
# source tree and from any relative place the library probes.

# With find_package(orvo).
run("configuring the find_package consumer" ${CMAKE_COMMAND}
    -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}"
    -DORVO_EXAMPLE_SOURCE=${example} -DORVO_PROJ_EXAMPLE_SOURCE=${proj_example})
run("building the find_package consumer" ${CMAKE_COMMAND} --build ${WORK}/cmake-build)
run("running the find_package consumer" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
    ${WORK}/cmake-build/read_crs ${sample})
expect_in("${run_output}" "PCS 32633, GCS 4326, datum 6326" "find_package consumer")
expect_in("${run_output}" "+proj=utm +zone=33 +ellps=WGS84 +units=m" "find_package consumer")
expect_in("${run_output}" "upper left: 500000.000 5000000.000" "find_package consumer")
run("running the find_package consumer of the PROJ bridge" ${CMAKE_COMMAND} -E env
    --unset=ORVO_CSV ${WORK}/cmake-build/crs_wkt ${sample})
expect_in("${run_output}" "PROJCRS[\"WGS 84 / UTM zone 33N\"" "PROJ bridge consumer")
expect_in("${run_output}" "upper left: 15.000000 45.1" "PROJ bridge consumer")

# With pkg-config.
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config is needed for this test")
endif()
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs orvo)
string(STRIP "${run_output}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
# As the README says: a library outside the system's directories is found
# at run time through an rpath (or LD_LIBRARY_PATH).
run("pkg-config libdir" ${PKG_CONFIG} --variable=libdir orvo)
string(STRIP "${run_output}" pc_libdir)
run("compiling with pkg-config flags" ${C_COMPILER} ${extra} ${example}
    -o ${WORK}/read_crs_pc ${pc_flags} -Wl,-rpath,${pc_libdir})
run("running the pkg-config consumer" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
    --unset=LD_LIBRARY_PATH ${WORK}/read_crs_pc ${sample})
expect_in("${run_output}" "PCS 32633, GCS 4326, datum 6326" "pkg-config consumer")
expect_in("${run_output}" "+proj=utm +zone=33 +ellps=WGS84 +units=m" "pkg-config consumer")
run("pkg-config of the PROJ bridge" ${PKG_CONFIG} --cflags --libs orvo_proj)
string(STRIP "${run_output}" pc_proj_flags)
separate_arguments(pc_proj_flags UNIX_COMMAND "${pc_proj_flags}")
run("compiling the PROJ bridge example with pkg-config flags" ${C_COMPILER} ${extra}
    ${proj_example} -o ${WORK}/crs_wkt_pc ${pc_proj_flags} -Wl,-rpath,${pc_libdir})
run("running the pkg-config consumer of the PROJ bridge" ${CMAKE_COMMAND} -E env
    --unset=ORVO_CSV --unset=LD_LIBRARY_PATH ${WORK}/crs_wkt_pc ${sample})
expect_in("${run_output}" "upper left: 15.000000 45.1" "pkg-config PROJ bridge consumer")

# The tables it read are the installed ones (the library also knows the
# source tree's, which come later in its search).
file(WRITE ${WORK}/tables_path.c
  "#include <stdio.h>\n#include \"orvo.h\"\n"
  "int main(void) { puts(orvoCSVFilename(\"pcs.csv\")); return 0; }\n")
run("compiling the tables path check" ${C_COMPILER} ${extra} ${WORK}/tables_path.c
    -o ${WORK}/tables_path ${pc_flags} -Wl,-rpath,${pc_libdir})
run("running the tables path check" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
    ${WORK}/tables_path)
string(STRIP "${run_output}" found_tables)
file(REAL_PATH ${found_tables} found_tables)
file(REAL_PATH ${prefix}/share/orvo/epsg_csv/pcs.csv installed_tables)
if(NOT found_tables STREQUAL installed_tables)
  message(FATAL_ERROR "the installed library reads ${found_tables}, not ${installed_tables}")
endif()

# Found through a relative LD_LIBRARY_PATH entry, the library still reads
# its own tables after the program changes directory, never tables planted
# under the same relative path there.
file(WRITE ${WORK}/tables_after_chdir.c
  "#include <stdio.h>\n#include <unistd.h>\n#include \"orvo.h\"\n"
  "int main(int argc, char **argv) {\n"
  "  if (argc != 2 || chdir(argv[1]) != 0) return 2;\n"
  "  puts(orvoCSVFilename(\"pcs.csv\"));\n  return 0;\n}\n")
run("compiling the tables check after chdir" ${C_COMPILER} ${extra}
    ${WORK}/tables_after_chdir.c -o ${WORK}/tables_after_chdir ${pc_flags})
file(RELATIVE_PATH relative_libdir ${WORK} ${pc_libdir})
file(RELATIVE_PATH relative_tables ${WORK} ${prefix}/share/orvo/epsg_csv)
file(WRITE ${WORK}/elsewhere/${relative_tables}/pcs.csv "planted\n")
run("running the tables check after chdir" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
    LD_LIBRARY_PATH=${relative_libdir} ${WORK}/tables_after_chdir elsewhere)
string(STRIP "${run_output}" found_after_chdir)
if(NOT IS_ABSOLUTE "${found_after_chdir}")
  message(FATAL_ERROR "with LD_LIBRARY_PATH=${relative_libdir} the library's tables are "
                      "the relative ${found_after_chdir}")
endif()
file(REAL_PATH ${found_after_chdir} found_after_chdir)
if(NOT found_after_chdir STREQUAL installed_tables)
  message(FATAL_ERROR "after a change of directory the library reads ${found_after_chdir}, "
                      "not ${installed_tables}")
endif()

# The installed tool finds the installed tables on its own.
if(HAVE_TOOLS)
  run("the installed orvoinfo" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
      ${prefix}/bin/orvoinfo ${sample})
  expect_in("${run_output}" "PCS = 32633 (WGS 84 / UTM zone 33N)" "installed orvoinfo")
  foreach(installed share/man/man1/orvoinfo.1 share/orvo/orvoinfo.schema.json)
    if(NOT EXISTS ${prefix}/${installed})
      message(FATAL_ERROR "${installed} was not installed")
    endif()
  endforeach()
  run("the installed orvoinfo --json" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
      ${prefix}/bin/orvoinfo --json ${sample})
  expect_in("${run_output}" "\"lonlat_system\":\"WGS 84\"" "installed orvoinfo --json")
  run("the installed orvoapply" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
      ${prefix}/bin/orvoapply -e 4326 ${sample} ${WORK}/geographic.tif)
  run("orvoinfo of its output" ${prefix}/bin/orvoinfo ${WORK}/geographic.tif)
  expect_in("${run_output}" "GCS: 4326/WGS 84" "installed orvoapply")

  # Without the PROJ bridge the text report is whole; an output that needs
  # the bridge says so and fails, before printing anything.
  file(GLOB installed_bridge ${prefix}/${LIBDIR}/liborvo_proj.so*)
  file(REMOVE ${installed_bridge})
  run("the installed orvoinfo without the PROJ bridge" ${CMAKE_COMMAND} -E env --unset=ORVO_CSV
      --unset=LD_LIBRARY_PATH ${prefix}/bin/orvoinfo ${sample})
  expect_in("${run_output}" "Center        (  500960.000, 4999040.000)" "orvoinfo without the bridge")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ORVO_CSV --unset=LD_LIBRARY_PATH
                  ${prefix}/bin/orvoinfo --json ${sample} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 1 OR NOT out STREQUAL "")
    message(FATAL_ERROR "orvoinfo --json without the bridge: status ${rc}, output:\n${out}")
  endif()
  expect_in("${err}" "orvoinfo: cannot load the PROJ bridge: liborvo_proj.so" "orvoinfo --json without the bridge")
endif()
file(REMOVE_RECURSE ${WORK})
