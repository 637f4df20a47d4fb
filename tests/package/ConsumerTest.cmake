# Installs the built Pivex into a scratch prefix, then configures, builds and runs the
# consumer projects against it with find_package(pivex): the engine alone (the README's first
# program, configured with jsoncpp out of reach, which it must not need) and the serializer
# component (which must say that it needs jsoncpp when jsoncpp cannot be found).
# Inputs: BUILD_DIR, SOURCE_DIR (the consumer projects' parent), WORK_DIR, CXX_FLAGS,
# LINKER_FLAGS, CXX_COMPILER.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

function(configure project build)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/${project} -B ${WORK_DIR}/${build}
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    ${ARGN})
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)

# Code that includes the headers must not fuse multiplies and adds either (their inline
# operations compute state): the exported target hands the option to every consumer.
file(GLOB_RECURSE targets_files ${WORK_DIR}/prefix/*/pivexTargets.cmake)
list(GET targets_files 0 targets_file)
file(READ ${targets_file} targets)
string(FIND "${targets}" "-ffp-contract=off" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed pivex target does not pass -ffp-contract=off to its consumers")
endif()

configure(consumer engine -DCMAKE_DISABLE_FIND_PACKAGE_jsoncpp=TRUE)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/engine)
run(${WORK_DIR}/engine/hello_world)

# The box starts 4 m up, 1 m half-size, on ground whose top is at 0: after a second
# it has fallen and rests near y = 1.
string(REGEX MATCHALL "[^\n]+" lines "${last_output}")
list(LENGTH lines count)
if(NOT count EQUAL 60)
  message(FATAL_ERROR "expected 60 lines of output, got ${count}:\n${last_output}")
endif()
list(GET lines 59 final)
message(STATUS "final state: ${final}")
separate_arguments(fields UNIX_COMMAND "${final}")
list(GET fields 1 y)
if(y LESS 0.9 OR y GREATER 1.1)
  message(FATAL_ERROR "the box should rest near y = 1, but is at ${y}")
endif()

configure(consumer-serializer serializer)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/serializer)
run(${WORK_DIR}/serializer/json_hello)

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer-serializer -B ${WORK_DIR}/no-jsoncpp
  -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_DISABLE_FIND_PACKAGE_jsoncpp=TRUE
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT "${err}" MATCHES "needs jsoncpp")
  message(FATAL_ERROR "the serializer component without jsoncpp should fail and say why (${rc}):\n${out}\n${err}")
endif()
