# Writes the build's number and date into OUT (a header of two macros), touching it only when
# they changed. Run at every build: cmake -DSOURCE=<tree> -DVERSION=<x.y.z> -DOUT=<file> -P this.
# The number is TESSELON_BUILD_NUMBER from the environment, else the count of commits; the date is
# that of the last commit, so that a build of the same sources says the same.
set(number 0)
set(date "")
if(DEFINED ENV{TESSELON_BUILD_NUMBER} AND "$ENV{TESSELON_BUILD_NUMBER}" MATCHES "^[0-9]+$")
  set(number $ENV{TESSELON_BUILD_NUMBER})
else()
  execute_process(COMMAND git rev-list --count HEAD WORKING_DIRECTORY ${SOURCE}
                  OUTPUT_VARIABLE count RESULT_VARIABLE result ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(result EQUAL 0 AND count MATCHES "^[0-9]+$")
    set(number ${count})
  endif()
endif()
execute_process(COMMAND git log -1 --format=%cs WORKING_DIRECTORY ${SOURCE}
                OUTPUT_VARIABLE last RESULT_VARIABLE result ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
if(result EQUAL 0 AND last MATCHES "^[0-9-]+$")
  set(date ${last})
endif()
string(LENGTH "${number}" digits)
if(digits GREATER 8)
  string(SUBSTRING "${number}" 0 8 number)
  set(digits 8)
endif()
while(digits LESS 8)
  set(number "0${number}")
  math(EXPR digits "${digits} + 1")
endwhile()
file(CONFIGURE OUTPUT ${OUT} @ONLY CONTENT "// Made by cmake/BuildInfo.cmake at build time; never edited or committed.
#define TESSELON_BUILD_INFO \"${number}${date}\"
#define TESSELON_PRODUCT_VERSION \"${VERSION}\"
")
