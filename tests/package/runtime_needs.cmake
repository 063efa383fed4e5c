cmake_minimum_required(VERSION 3.25)
# What the tool needs of the host at run time, with the C++ runtime linked in:
# 1. The shared libraries it names are the C library and the dynamic loader, nothing
#    more: every start would pay for loading another (the math library cost one).
# 2. It imports no function that sets a locale. The C library reads and writes some
#    of its number texts (strtod, snprintf), and those follow the locale; in the C
#    locale, the one a program starts in, the decimal point is ".".
#
#   cmake -D TOOL=kalmirox -D READELF=readelf -D NM=nm -P runtime_needs.cmake
execute_process(COMMAND ${READELF} --dynamic ${TOOL} OUTPUT_VARIABLE dynamic
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf --dynamic ${TOOL} failed: ${status}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" entries "${dynamic}")
set(needed)
foreach(entry ${entries})
  string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" library "${entry}")
  list(APPEND needed ${library})
  if(NOT library MATCHES "^(libc\\.so\\.[0-9]+|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+|ld64\\.so\\.[0-9]+)$")
    message(FATAL_ERROR "the tool needs ${library} at run time; it is to need only the C library")
  endif()
endforeach()
if(NOT needed MATCHES "libc\\.so")
  message(FATAL_ERROR "no C library among the tool's needs (${needed}): is this a dynamic ELF file?")
endif()

execute_process(COMMAND ${NM} --dynamic --undefined-only ${TOOL} OUTPUT_VARIABLE imports
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm --dynamic ${TOOL} failed: ${status}")
endif()
foreach(function setlocale uselocale newlocale)
  if(imports MATCHES "U ${function}(@|\n)")
    message(FATAL_ERROR "the tool imports ${function}: the number texts of the C library would follow a locale")
  endif()
endforeach()
message(STATUS "the tool needs ${needed} and sets no locale")
