cmake_minimum_required(VERSION 3.25)
# What the tool needs of the host at run time, with the C++ runtime linked in:
# 1. The shared libraries it names are the C library and the dynamic loader, nothing
#    more: every start would pay for loading another (the math library cost one).
# 2. It reads and prints its numbers by its own code: it imports none of the C
#    library's conversions between numbers and texts (strtod and its kin, the scanf
#    family, snprintf and vsnprintf), which stay the tests' reference. The printf
#    functions it does import print no number of a listing: fprintf the "%s" of the
#    line about lost output, sprintf inside the C++ runtime's own messages.
# 3. It imports no function that sets a locale, so that even those follow the C
#    locale, the one a program starts in.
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
foreach(function strtod strtof strtold strtol strtoll strtoul strtoull atof atoi atol sscanf
                 scanf fscanf vsscanf snprintf vsnprintf)
  if(imports MATCHES "U (__isoc(99|23)_)?${function}(@|\n)")
    message(FATAL_ERROR "the tool imports ${function}: its numbers are to be read and printed by its own code")
  endif()
endforeach()
foreach(function setlocale uselocale newlocale)
  if(imports MATCHES "U ${function}(@|\n)")
    message(FATAL_ERROR "the tool imports ${function}: the C library's texts would follow a locale")
  endif()
endforeach()
message(STATUS "the tool needs ${needed}, converts no number by the C library and sets no locale")
