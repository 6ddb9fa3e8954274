# 64-bit IBM Z, big-endian: Debian's g++-s390x-linux-gnu, tests under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ORVANTO_CROSS_TRIPLET s390x-linux-gnu)
set(ORVANTO_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
