# scripts/tidy.sh says nothing for a clean file, not even clang-tidy's
# count of the warnings it left out in system headers, and still shows a
# finding and fails on it.  The two files and their compile commands are
# the test's own, with the project's checks (.clang-tidy).
#
# Included by tests/CMakeLists.txt, this file registers the test; run with
# `cmake -P`, it is the test's driver.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  find_program(ORVO_CLANG_TIDY NAMES clang-tidy)
  find_program(ORVO_BASH NAMES bash)
  if(NOT ORVO_CLANG_TIDY OR NOT ORVO_BASH)
    message(STATUS "clang-tidy not found: the tidy output check is skipped")
    return()
  endif()
  add_test(NAME tidy_output
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/tmp/tidy_output
      -DBASH=${ORVO_BASH}
      -DCXX=${CMAKE_CXX_COMPILER}
      -P ${CMAKE_CURRENT_LIST_FILE})
  return()
endif()

# ---------------------------------------------------------------- driver

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCE_DIR}/.clang-tidy DESTINATION ${WORK})
# Standard headers enough for clang-tidy to leave out warnings in them.
file(WRITE ${WORK}/clean.cpp
  "#include <functional>\n#include <map>\n#include <optional>\n#include <sstream>\n"
  "#include <string>\n#include <tuple>\n"
  "int CountOf(const std::map<std::string, int> &m) { return static_cast<int>(m.size()); }\n")
# A string of 3 'a's was meant: bugprone-string-constructor.
file(WRITE ${WORK}/finding.cpp
  "#include <string>\nstd::string Threes() { return std::string('a', 3); }\n")
file(WRITE ${WORK}/compile_commands.json
  "[{\"directory\": \"${WORK}\", \"command\": \"${CXX} -std=c++17 -c clean.cpp\", "
  "\"file\": \"${WORK}/clean.cpp\"},\n"
  " {\"directory\": \"${WORK}\", \"command\": \"${CXX} -std=c++17 -c finding.cpp\", "
  "\"file\": \"${WORK}/finding.cpp\"}]\n")

function(tidy file)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ORVO_TIDY_BUILD_DIR=${WORK} ORVO_JOBS=1
                    ${BASH} ${SOURCE_DIR}/scripts/tidy.sh ${WORK}/${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(tidy_rc ${rc} PARENT_SCOPE)
  set(tidy_output "${out}${err}" PARENT_SCOPE)
endfunction()

tidy(clean.cpp)
if(NOT tidy_rc EQUAL 0)
  message(FATAL_ERROR "tidy.sh failed (${tidy_rc}) on a clean file:\n${tidy_output}")
endif()
string(STRIP "${tidy_output}" stripped)
if(NOT stripped STREQUAL "")
  message(FATAL_ERROR "tidy.sh printed this for a clean file:\n${tidy_output}")
endif()

tidy(finding.cpp)
if(tidy_rc EQUAL 0)
  message(FATAL_ERROR "tidy.sh passed a file with a finding:\n${tidy_output}")
endif()
string(FIND "${tidy_output}" "finding.cpp:2:" at)
string(FIND "${tidy_output}" "[bugprone-string-constructor" check_at)
if(at EQUAL -1 OR check_at EQUAL -1)
  message(FATAL_ERROR "tidy.sh did not show the finding:\n${tidy_output}")
endif()
file(REMOVE_RECURSE ${WORK})
