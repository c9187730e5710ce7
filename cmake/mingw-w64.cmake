# Cross-builds orn-config for 64-bit Windows with MinGW-w64 (Debian package
# g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DORN_GUI=OFF
# or, with the window, on a Qt for Windows (scripts/build-windows does this):
#   ... -DORN_QT_WINDOWS=<Qt's folder> -DQT_HOST_PATH=/usr
# The POSIX-threads flavour of the compiler gives the whole C++ library
# (std::thread, std::mutex); programs link it statically (Qt's own DLLs
# take the MinGW runtime DLLs that the program's tree holds).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORN_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ORN_MINGW_PREFIX}-gcc-posix ${ORN_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ORN_MINGW_PREFIX}-g++-posix ${ORN_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ORN_MINGW_PREFIX}-windres)

# Qt for Windows (scripts/qt-windows) is a second root, named by ORN_QT_WINDOWS.
set(CMAKE_FIND_ROOT_PATH /usr/${ORN_MINGW_PREFIX} ${ORN_QT_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Release at -O2: at -O3 GCC 12 warns of its own library's headers (-Wrestrict,
# -Wmaybe-uninitialized) where nothing is wrong.
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2")

# Tests of the cross build run under Wine when it is there (wine64 of
# Debian's wine64 package, or wine).
find_program(ORN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ORN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORN_WINE})
endif()
