# The table builder (standard library only) as a library of its own: the tests
# build their tables with it, and so do the benchmarks, with the tests off too.
include_guard(GLOBAL)
add_library(kalmirox_table_builder STATIC ${CMAKE_CURRENT_LIST_DIR}/table_builder.cpp)
target_include_directories(kalmirox_table_builder PUBLIC ${PROJECT_SOURCE_DIR}/tests)
