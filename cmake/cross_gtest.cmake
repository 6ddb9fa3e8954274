# GoogleTest for another processor: Debian's libgtest-dev of the target's architecture
# (Multi-Arch: same, `make deps` installs it), its static libraries under /usr/lib/MULTIARCH, under
# the same GTest:: names as the native package's. Its headers are the native package's, shared by
# every architecture; they are reached through a folder of their own here, since /usr/include on
# the cross compiler's search path would put this machine's C library headers before the target's.
set(gtest_libraries /usr/lib/${ORVANTO_CROSS_MULTIARCH})
if(NOT EXISTS ${gtest_libraries}/libgtest.a)
  message(FATAL_ERROR "No ${gtest_libraries}/libgtest.a: install libgtest-dev for the target's "
                      "architecture (make deps)")
endif()
set(gtest_headers ${CMAKE_BINARY_DIR}/gtest-headers)
file(MAKE_DIRECTORY ${gtest_headers})
file(CREATE_LINK /usr/include/gtest ${gtest_headers}/gtest SYMBOLIC)

find_package(Threads REQUIRED)
add_library(GTest::gtest STATIC IMPORTED)
set_target_properties(GTest::gtest PROPERTIES
  IMPORTED_LOCATION ${gtest_libraries}/libgtest.a
  INTERFACE_COMPILE_DEFINITIONS GTEST_HAS_PTHREAD=1
  INTERFACE_INCLUDE_DIRECTORIES ${gtest_headers}
  INTERFACE_LINK_LIBRARIES Threads::Threads)
add_library(GTest::gtest_main STATIC IMPORTED)
set_target_properties(GTest::gtest_main PROPERTIES
  IMPORTED_LOCATION ${gtest_libraries}/libgtest_main.a
  INTERFACE_LINK_LIBRARIES GTest::gtest)
