# Shared by the toolchain files of the Linux cross-builds: the file that
# includes this one sets PASSGEN_TRIPLET and CMAKE_SYSTEM_PROCESSOR. Builds
# with Debian's cross compilers (g++-<triplet>) against the libraries in
# /usr/<triplet>; programs, tests among them, run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${PASSGEN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PASSGEN_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${PASSGEN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L points qemu at the target's dynamic loader and C library.
find_program(PASSGEN_QEMU NAMES qemu-${CMAKE_SYSTEM_PROCESSOR} NO_CMAKE_FIND_ROOT_PATH)
if(PASSGEN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PASSGEN_QEMU} -L /usr/${PASSGEN_TRIPLET})
endif()
