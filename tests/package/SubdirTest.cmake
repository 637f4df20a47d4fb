# Configures, builds and runs a project that adds the Pivex tree with add_subdirectory, twice:
# with the serializer, while the test, benchmark and testbed libraries cannot be found, and as
# the engine alone, while jsoncpp cannot be found either.
# Inputs: PIVEX_SOURCE_DIR, SOURCE_DIR, WORK_DIR, CXX_FLAGS, LINKER_FLAGS, CXX_COMPILER.
file(REMOVE_RECURSE ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
set(unreachable -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE
  -DCMAKE_DISABLE_FIND_PACKAGE_GLUT=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=TRUE
  -DCMAKE_DISABLE_FIND_PACKAGE_pybind11=TRUE -DCMAKE_DISABLE_FIND_PACKAGE_Python=TRUE)
foreach(variant full engine)
  set(build ${WORK_DIR}/${variant})
  set(extra)
  if(variant STREQUAL "engine")
    set(extra -DPIVEX_BUILD_SERIALIZER=OFF -DCMAKE_DISABLE_FIND_PACKAGE_jsoncpp=TRUE)
  endif()
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build}
    -DPIVEX_SOURCE_DIR=${PIVEX_SOURCE_DIR}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    ${unreachable} ${extra})
  run(${CMAKE_COMMAND} --build ${build} --parallel ${cores})
  run(${build}/hello_world)
  if(variant STREQUAL "full")
    run(${build}/json_hello)
  elseif(EXISTS ${build}/json_hello)
    message(FATAL_ERROR "the engine alone built the serializer's program")
  endif()
endforeach()
