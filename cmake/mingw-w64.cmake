# Cross-compiles for Windows with Debian's MinGW-w64 compilers (the posix flavour, which C++20's
# <thread> needs). Used through mingw-w64-x86_64.cmake or mingw-w64-i686.cmake, which set
# ZELK_MINGW_PROCESSOR; the programs run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELK_MINGW_PROCESSOR})

set(_zelk_triple ${ZELK_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${_zelk_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_zelk_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_zelk_triple}-windres)

# Libraries, headers and packages of the target only: the host's Qt and GoogleTest are
# built for Linux.
set(CMAKE_FIND_ROOT_PATH /usr/${_zelk_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The MinGW runtime is linked in, so a program and a DLL need nothing beside them but each
# other and the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

# Tests run under Wine; the Debian launcher picks the 32-bit or 64-bit loader by itself.
find_program(ZELK_WINE wine)
if(ZELK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELK_WINE})
endif()
