# The harness over both roads of the listing (listing_harness.h) as a library of its
# own: the listing and end-to-end tests use it, and so does the fuzz target, with
# the tests off too.
include_guard(GLOBAL)
add_library(kalmirox_listing_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/listing_harness.cpp)
target_include_directories(kalmirox_listing_harness PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kalmirox_listing_harness PUBLIC kalmirox_core)
