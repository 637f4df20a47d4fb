# Configures, builds and runs a project that adds the Pivex tree with add_subdirectory.
# Inputs: PIVEX_SOURCE_DIR, SOURCE_DIR, WORK_DIR, CXX_FLAGS, LINKER_FLAGS, CXX_COMPILER.
file(REMOVE_RECURSE ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}
  -DPIVEX_SOURCE_DIR=${PIVEX_SOURCE_DIR}
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR} --parallel ${cores})
run(${WORK_DIR}/hello_world)
run(${WORK_DIR}/json_hello)
