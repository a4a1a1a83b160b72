# The level files in the game data folder, as committed: every *.txt of a source folder copied
# into the data folder's levels/ when it differs. The score file (maxedscores.txt) is a save as well:
# a player of an earlier version who played from the build wrote their records into it. The build
# replaces it only when it holds what the build laid out last; any other is kept aside first as
# maxedscores.txt.earlier (.earlier.2, .3 ... beside earlier ones), never replaced, and the game's
# next start carries it into the player's folder.
#
# Included: tesselon_lay_out_levels(SOURCE DIR DATA DIR RECORD FILE STAMP FILE DEPENDS files...)
# adds the build step. Run as a script (cmake -DSOURCE= -DDATA= -DRECORD= -P LayOutLevels.cmake):
# the step itself.

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB level_files ${SOURCE}/*.txt)
  file(MAKE_DIRECTORY ${DATA}/levels)
  foreach(level IN LISTS level_files)
    get_filename_component(name ${level} NAME)
    set(target ${DATA}/levels/${name})
    if(name STREQUAL "maxedscores.txt" AND EXISTS ${target})
      file(SHA256 ${target} there)
      file(SHA256 ${level} shipped)
      set(laid "")
      if(EXISTS ${RECORD})
        file(SHA256 ${RECORD} laid)
      endif()
      if(NOT there STREQUAL shipped AND NOT there STREQUAL laid)
        set(kept ${target}.earlier)
        set(number 1)
        while(EXISTS ${kept})
          math(EXPR number "${number} + 1")
          set(kept ${target}.earlier.${number})
        endwhile()
        file(RENAME ${target} ${kept})
        message(STATUS "The score file an earlier version wrote into the build is kept as ${kept}; "
                       "the game carries it into the player's folder at its next start")
      endif()
    endif()
    file(COPY_FILE ${level} ${target} ONLY_IF_DIFFERENT)
    if(name STREQUAL "maxedscores.txt")
      get_filename_component(record_folder ${RECORD} DIRECTORY)
      file(MAKE_DIRECTORY ${record_folder})
      file(COPY_FILE ${level} ${RECORD} ONLY_IF_DIFFERENT)
    endif()
  endforeach()
  return()
endif()

set(TESSELON_LAY_OUT_LEVELS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
function(tesselon_lay_out_levels)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;DATA;RECORD;STAMP" "DEPENDS")
  add_custom_command(OUTPUT ${arg_STAMP}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${arg_SOURCE} -DDATA=${arg_DATA} -DRECORD=${arg_RECORD}
            -P ${TESSELON_LAY_OUT_LEVELS_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${arg_STAMP}
    DEPENDS ${arg_DEPENDS} ${TESSELON_LAY_OUT_LEVELS_SCRIPT}
    COMMENT "Laying out the puzzles in the game data folder"
    VERBATIM)
endfunction()
