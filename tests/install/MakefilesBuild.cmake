# The plain CMake steps with the other generator: configures the tree SOURCE with Unix Makefiles
# in WORK (made afresh) and builds the targets of every file the build generates (the signing key
# and its header, the build information, the signed properties) in parallel. Then:
# - every generated file has one rule in the whole build: a file made by two targets' rules is
#   made twice, and in a parallel build the two runs race (two signing keys, data signed with
#   the one the program does not hold);
# - the files are there, and the properties verify against the key the header was made from.
#
#   cmake -DSOURCE=<tree> -DWORK=<folder> [-DCC=.. -DCXX=.. -DLAUNCHER=.. -DJOBS=N] -P this
cmake_minimum_required(VERSION 3.25)
if(NOT JOBS)
  set(JOBS 8)
endif()
file(REMOVE_RECURSE ${WORK})
set(configure -S ${SOURCE} -B ${WORK} -G "Unix Makefiles" -DCMAKE_BUILD_TYPE= -DTESSELON_CONTENT=ON)
if(CC)
  list(APPEND configure -DCMAKE_C_COMPILER=${CC})
endif()
if(CXX)
  list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX})
endif()
if(LAUNCHER)
  list(APPEND configure -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${configure} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring with Unix Makefiles failed:\n${out}")
endif()

# Every rule's output below the build folder, outside the targets' own CMakeFiles folders, must be
# made by the rules of one target only.
file(GLOB_RECURSE makefiles ${WORK}/*/build.make)
set(outputs "")
foreach(makefile IN LISTS makefiles)
  file(STRINGS ${makefile} heads REGEX "^[^\t#$.%][^\t]*: ")
  set(seen_here "")
  foreach(line IN LISTS heads)
    # The head of "path\ with\ blanks: dependency" is up to the first ':' not escaped.
    string(REGEX MATCH "^([^:\\\\]|\\\\.)+" head "${line}")
    if(head MATCHES "CMakeFiles/" OR head IN_LIST seen_here)
      continue()
    endif()
    list(APPEND seen_here "${head}")
    string(MD5 key "${head}")
    if(DEFINED made_by_${key})
      file(RELATIVE_PATH first ${WORK} ${made_by_${key}})
      file(RELATIVE_PATH second ${WORK} ${makefile})
      string(APPEND duplicates "  ${head}: in ${first} and ${second}\n")
    else()
      set(made_by_${key} ${makefile})
    endif()
  endforeach()
endforeach()
if(duplicates)
  message(FATAL_ERROR "files made by the rules of two targets (each runs on its own, and they race):\n${duplicates}")
endif()

set(targets game_signing_key build_info content_properties)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} -j ${JOBS} --target ${targets}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building ${targets} with Unix Makefiles -j ${JOBS} failed:\n${out}")
endif()
foreach(file game/generated/game/BuildSignatureKey.h generated/BuildInfoValues.h tesselon-signing-key.txt
             gamedata/properties/partner.xml gamedata/properties/partner.xml.sig)
  if(NOT EXISTS ${WORK}/${file})
    message(FATAL_ERROR "the build made no ${file}")
  endif()
endforeach()
execute_process(COMMAND ${WORK}/tools/signer/tesselon-sign verify ${WORK}/tesselon-signing-key.txt
                        ${WORK}/gamedata/properties/partner.xml
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the signed properties do not verify against the build's key:\n${out}")
endif()
execute_process(COMMAND ${WORK}/tools/signer/tesselon-sign header ${WORK}/tesselon-signing-key.txt ${WORK}/key-again.h
                RESULT_VARIABLE rc)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/key-again.h ${WORK}/game/generated/game/BuildSignatureKey.h
                RESULT_VARIABLE differ)
if(NOT rc EQUAL 0 OR NOT differ EQUAL 0)
  message(FATAL_ERROR "the program's key header was not made from the key that signed the data")
endif()
# The finished build folder is large: only the verdict is kept.
file(REMOVE_RECURSE ${WORK})
