# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads, so
# std::thread and std::mutex work). Tests run under Wine through CTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LANQILU_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LANQILU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LANQILU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LANQILU_MINGW_TRIPLE}-windres)
set(CMAKE_STRIP ${LANQILU_MINGW_TRIPLE}-strip)  # the zip holds a stripped program

set(CMAKE_FIND_ROOT_PATH /usr/${LANQILU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C++ runtime, libgcc and winpthread linked in,
# so that only DLLs that come with Windows are imported.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

