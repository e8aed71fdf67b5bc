# Cross-builds passgen for 64-bit ARM Linux (Debian's g++-aarch64-linux-gnu);
# tests run under qemu-aarch64 (qemu-user).
set(PASSGEN_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
