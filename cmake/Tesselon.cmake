# Small helpers that keep the folders' build files declarative.

# tesselon_library(NAME DEPS lib...): a static library of every .cpp in the calling folder.
function(tesselon_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TESSELON_LIBRARIES ${name})
endfunction()

# tesselon_check_link_cycles(): stops the configuration when a library of tesselon_library reaches
# itself through the libraries it links: the layers link one way.
function(tesselon_check_link_cycles)
  get_property(libraries GLOBAL PROPERTY TESSELON_LIBRARIES)
  foreach(start IN LISTS libraries)
    set(seen "")
    set(todo ${start})
    while(todo)
      list(POP_FRONT todo library)
      get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links)
        if(link STREQUAL start)
          message(FATAL_ERROR "${start} links itself through ${library}: the libraries link as a cycle")
        endif()
        if(link IN_LIST libraries AND NOT link IN_LIST seen)
          list(APPEND seen ${link})
          list(APPEND todo ${link})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()

# tesselon_test(NAME LIBS lib... [SOURCES file...]): a GoogleTest binary of the given sources
# (default: every .cpp in the calling folder), its tests known to CTest one by one. Tests run in
# the calling folder's build directory with TESSELON_SOURCE_DIR pointing at the source tree, so
# that fixtures and golden files can be found. Nothing without BUILD_TESTING.
function(tesselon_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tesselon_testsupport GTest::gtest_main GTest::gmock)
  # GoogleTest's header costs about as much to compile as a test file: a clean build (CI's) parses
  # it once per test program. Builds through a compiler cache keep plain compiles it can reuse.
  if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "TESSELON_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tesselon_fuzzer(NAME SOURCE file LIBS lib... [CORPUS dir]): a libFuzzer target, built only with
# TESSELON_FUZZ, run by CTest for a short fixed time.
function(tesselon_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  if(NOT TESSELON_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=10 -rss_limit_mb=1024 -timeout=10 -close_fd_mask=3 ${corpus} ${ARG_CORPUS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()

# tesselon_bench(NAME LIBS lib... SOURCES file...): a Google Benchmark program, built into
# build*/bench/ where `./tesselon.sh bench` finds it. Its main() is bench/support/BenchMain.cpp
# (a failed row fails the program) unless its sources define one, which then calls
# BenchSupport::RunBenchmarks (bench/support/BenchRun.h) for its rows.
function(tesselon_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tesselon_bench_main tesselon_bench_run benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# tesselon_symbol_map(TARGET): after each link of TARGET, "<program>.map" beside it, written by
# tools/symbolmap from the program's symbol table; the crash reporter looks addresses up in it.
function(tesselon_symbol_map target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND tesselon-symbolmap $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.map
    COMMENT "Symbol map of ${target}"
    VERBATIM)
  add_dependencies(${target} tesselon-symbolmap)
endfunction()
