# Cross-builds passgen for IBM Z, a big-endian machine (Debian's
# g++-s390x-linux-gnu); tests run under qemu-s390x (qemu-user).
set(PASSGEN_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
