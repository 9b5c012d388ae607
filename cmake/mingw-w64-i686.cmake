# Windows, 32-bit, with MinGW-w64: see mingw-w64.cmake.
set(ZELK_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
