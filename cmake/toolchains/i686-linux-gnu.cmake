# 32-bit x86 (4-byte pointers and size_t, x87 floating point): Debian's g++-i686-linux-gnu,
# tests under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ORVANTO_CROSS_TRIPLET i686-linux-gnu)
set(ORVANTO_CROSS_QEMU qemu-i386)
set(ORVANTO_CROSS_MULTIARCH i386-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
