# Installs the python component into a scratch prefix and imports the package from there.
# Inputs: BUILD_DIR, WORK_DIR, PYTHON, INSTALL_DIR (absolute, or below the prefix).
file(REMOVE_RECURSE ${WORK_DIR})
if(IS_ABSOLUTE ${INSTALL_DIR})
  set(ENV{DESTDIR} ${WORK_DIR}/root)
  set(site ${WORK_DIR}/root${INSTALL_DIR})
  set(prefix_args)
else()
  set(site ${WORK_DIR}/prefix/${INSTALL_DIR})
  set(prefix_args --prefix ${WORK_DIR}/prefix)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component python ${prefix_args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}):\n${out}\n${err}")
endif()
set(ENV{PYTHONPATH} ${site})
execute_process(COMMAND ${PYTHON} -c
  "import pivex, pivex.json; w = pivex.World((0, -10)); assert pivex.__file__.startswith('${site}'), pivex.__file__; print(pivex.__version__)"
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed package does not import (${rc}):\n${out}\n${err}")
endif()
message(STATUS "installed pivex ${out} imports from ${site}")
