# Cross-compiles for Windows x64 with Debian's mingw-w64 (POSIX thread model, so std::thread and std::mutex
# exist). The compilers are named in full: the plain x86_64-w64-mingw32-g++ may point at the win32 thread
# model, depending on which mingw packages are installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOVALT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KOVALT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KOVALT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${KOVALT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${KOVALT_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KOVALT_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KOVALT_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# The C and C++ runtimes and winpthread are linked in: the programs import system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries and headers come from the mingw sysroot and from the cross-built dependency prefixes, which the
# project adds to CMAKE_FIND_ROOT_PATH; build tools are the machine's own.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KOVALT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
