# Shared part of the cross toolchains: Debian's cross compilers for ORVANTO_CROSS_TRIPLET, the
# target's libraries and headers looked up only under its root, and every test binary (add_test,
# gtest_discover_tests) run under qemu-user, which finds the target's loader and libraries there.
set(CMAKE_SYSTEM_NAME Linux)
# Debian's name of the target's architecture in library paths, where it differs from the triplet.
if(NOT ORVANTO_CROSS_MULTIARCH)
  set(ORVANTO_CROSS_MULTIARCH ${ORVANTO_CROSS_TRIPLET})
endif()
set(CMAKE_C_COMPILER ${ORVANTO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANTO_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${ORVANTO_CROSS_QEMU} -L /usr/${ORVANTO_CROSS_TRIPLET})
