# Cross build of the Windows program for 32-bit Windows with Debian's mingw-w64.
set(GS_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
