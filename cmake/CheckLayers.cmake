# Fails when a library's code includes a header of a layer above it (which would make that library
# need the upper one at link time, and the link graph a cycle). Run by CTest:
#   cmake -DSOURCE=<tree> -P this
# Each rule: a folder, then the folders its code may include besides its own.
cmake_minimum_required(VERSION 3.25)
set(lowest "platform platform/headless")
set(rules
  "platform: platform/headless"
  "platform/headless: platform"
  "platform/sdl: ${lowest}"
  "framework/util: ${lowest}"
  "framework/graphics: ${lowest} framework/util"
  "framework/sound: ${lowest} framework/util"
  "framework/net: ${lowest} framework/util framework/graphics"
  "framework/widgets: ${lowest} framework/util framework/graphics framework/net"
  "framework/app: ${lowest} framework/util framework/graphics framework/net framework/sound framework/widgets"
  "puzzle: ${lowest} framework/util framework/graphics"
  "studio: ${lowest} framework/util framework/graphics framework/net framework/sound framework/widgets framework/app")

set(include_line "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)/[^\"/]+\"")
set(failures "")
foreach(rule IN LISTS rules)
  string(REGEX MATCH "^([^:]+):(.*)$" matched "${rule}")
  set(folder ${CMAKE_MATCH_1})
  separate_arguments(allowed UNIX_COMMAND "${CMAKE_MATCH_2}")
  list(APPEND allowed ${folder})
  file(GLOB files ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp ${SOURCE}/${folder}/*.inc)
  if(NOT files)
    string(APPEND failures "\n  ${folder}/ has no code: this check is out of date")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "${include_line}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "${include_line}" matched "${line}")
      if(NOT CMAKE_MATCH_1 IN_LIST allowed)
        file(RELATIVE_PATH name ${SOURCE} ${file})
        string(APPEND failures "\n  ${name} includes ${CMAKE_MATCH_1}/, which is not beneath it")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Layers that include upward:${failures}")
endif()
