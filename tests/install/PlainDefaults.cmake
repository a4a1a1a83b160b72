# The plain `cmake -B b` as the README gives it: without a build type it builds optimised with
# debug information, and -DBUILD_TESTING=OFF leaves out the tests and benchmarks with what only
# they need (GoogleTest, OpenSSL, Google Benchmark). A type given, even an empty one, stands.
# Configures only, with Unix Makefiles, in WORK (made afresh).
#
#   cmake -DSOURCE=<tree> -DWORK=<folder> [-DCC=.. -DCXX=..] -P this
cmake_minimum_required(VERSION 3.25)
set(compilers "")
if(CC)
  list(APPEND compilers -DCMAKE_C_COMPILER=${CC})
endif()
if(CXX)
  list(APPEND compilers -DCMAKE_CXX_COMPILER=${CXX})
endif()

# configure NAME ARGS...: a fresh configure of SOURCE in WORK/NAME, without CMAKE_BUILD_TYPE from
# the environment; fails the test when it fails.
function(configure name)
  file(REMOVE_RECURSE ${WORK}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_BUILD_TYPE
                          ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${name} -G "Unix Makefiles"
                          -DTESSELON_CONTENT=OFF -DTESSELON_GAMEDATA_DIR=${WORK}/${name}/data ${compilers} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake ${ARGN} failed:\n${out}")
  endif()
endfunction()

# cache_value NAME VAR OUT: the value of VAR in WORK/NAME's cache ("<unset>" when it has none).
function(cache_value name var out)
  file(STRINGS ${WORK}/${name}/CMakeCache.txt lines REGEX "^${var}:[A-Z]+=")
  if(lines STREQUAL "")
    set(${out} "<unset>" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "^[^=]*=" "" value "${lines}")
    set(${out} "${value}" PARENT_SCOPE)
  endif()
endfunction()

configure(plain -DBUILD_TESTING=OFF)
cache_value(plain CMAKE_BUILD_TYPE type)
if(NOT type STREQUAL "RelWithDebInfo")
  message(FATAL_ERROR "a build given no type is '${type}', not RelWithDebInfo")
endif()
foreach(var GTest_DIR OPENSSL_INCLUDE_DIR benchmark_DIR)
  cache_value(plain ${var} value)
  if(NOT value STREQUAL "<unset>")
    message(FATAL_ERROR "-DBUILD_TESTING=OFF still looked for ${var} (${value})")
  endif()
endforeach()
foreach(folder tests bench)
  if(EXISTS ${WORK}/plain/${folder})
    message(FATAL_ERROR "-DBUILD_TESTING=OFF still configured ${folder}/")
  endif()
endforeach()
if(EXISTS ${WORK}/plain/CTestTestfile.cmake)
  message(FATAL_ERROR "-DBUILD_TESTING=OFF still enabled CTest")
endif()
# The program, its data and the showcase are still there to build.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/plain --target help OUTPUT_VARIABLE help)
foreach(target tesselon gamedata tesselon-showcase)
  if(NOT help MATCHES "\\.\\.\\. ${target}\n")
    message(FATAL_ERROR "-DBUILD_TESTING=OFF has no target ${target}")
  endif()
endforeach()

configure(empty -DCMAKE_BUILD_TYPE= -DBUILD_TESTING=OFF)
cache_value(empty CMAKE_BUILD_TYPE type)
if(NOT type STREQUAL "")
  message(FATAL_ERROR "an empty build type given became '${type}'")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "no type: RelWithDebInfo; an empty type stands; BUILD_TESTING=OFF leaves the tests out")
