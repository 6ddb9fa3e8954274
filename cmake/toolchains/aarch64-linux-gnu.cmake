# 64-bit ARM, little-endian: Debian's g++-aarch64-linux-gnu, tests under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ORVANTO_CROSS_TRIPLET aarch64-linux-gnu)
set(ORVANTO_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
