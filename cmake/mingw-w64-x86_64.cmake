# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTINTWELL_WINDOWS_PREFIX=<folder with the Windows builds of libpng, libjpeg, giflib
#                                    and GoogleTest (scripts/windows-check.sh makes one)>
# The posix flavour of the compiler is the one with std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TINTWELL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TINTWELL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TINTWELL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TINTWELL_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and that folder, never from the build
# machine's own /usr.
set(TINTWELL_WINDOWS_PREFIX "" CACHE PATH "Folder with the Windows builds of the libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${TINTWELL_MINGW_TRIPLE} ${TINTWELL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the compiler's run time (libstdc++, libgcc, winpthreads) inside, so
# that they start on a Windows machine, or under Wine, without DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs, and CTest, run through Wine on the build machine.
find_program(TINTWELL_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TINTWELL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TINTWELL_WINE})
endif()
