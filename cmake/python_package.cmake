# The Python package (python/orvo) is installed with the library: into
# ORVO_PYTHON_INSTALL_DIR below the prefix, with a small module that tells
# it where, relative to itself, the installed libraries are.  The default
# is the directory of the prefix that /usr/bin/python3 (or the first
# python3 found) searches, e.g. lib/python3.11/dist-packages under
# /usr/local, else its lib/python3.X/site-packages.
option(ORVO_INSTALL_PYTHON "Install the orvo Python package" ON)
if(NOT ORVO_INSTALL_PYTHON)
  return()
endif()
if(NOT ORVO_PYTHON_INSTALL_DIR)
  find_program(ORVO_PYTHON NAMES python3 HINTS /usr/bin NO_DEFAULT_PATH)
  find_program(ORVO_PYTHON NAMES python3)
  if(ORVO_PYTHON)
    execute_process(
      COMMAND ${ORVO_PYTHON} -c
        "import os, sys, sysconfig; p = '${CMAKE_INSTALL_PREFIX}'; c = [os.path.join(p, 'lib', 'python%d.%d' % sys.version_info[:2], 'dist-packages'), sysconfig.get_path('purelib', 'posix_prefix', vars={'base': p, 'platbase': p})]; print(next((d for d in c if d in sys.path), c[1]))"
      OUTPUT_VARIABLE purelib OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE purelib_rc)
  endif()
  if(ORVO_PYTHON AND purelib_rc EQUAL 0 AND purelib)
    file(RELATIVE_PATH purelib "${CMAKE_INSTALL_PREFIX}" "${purelib}")
  else()
    set(purelib "${CMAKE_INSTALL_LIBDIR}/python3/dist-packages")
  endif()
  set(ORVO_PYTHON_INSTALL_DIR "${purelib}" CACHE STRING
    "Where the orvo Python package is installed, relative to the prefix")
endif()

file(GLOB ORVO_PYTHON_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/orvo/*.py)
install(FILES ${ORVO_PYTHON_SOURCES} ${PROJECT_SOURCE_DIR}/python/orvo/py.typed
  DESTINATION ${ORVO_PYTHON_INSTALL_DIR}/orvo)
# Both directories are below the prefix, so the path between them holds
# wherever `cmake --install --prefix` puts the tree.
file(RELATIVE_PATH ORVO_PYTHON_TO_LIBDIR
  "/prefix/${ORVO_PYTHON_INSTALL_DIR}/orvo" "/prefix/${CMAKE_INSTALL_LIBDIR}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/python/_installed.py CONTENT
  "\"\"\"Written by cmake --install: the library directory, relative to this package.\"\"\"\n\nLIBRARY_DIR = \"${ORVO_PYTHON_TO_LIBDIR}\"\n")
install(FILES ${PROJECT_BINARY_DIR}/python/_installed.py
  DESTINATION ${ORVO_PYTHON_INSTALL_DIR}/orvo)
