# Cross-compiling for 64-bit Windows (x86-64) with mingw-w64: the compilers
# of the posix thread model, windres for resources. The programs this
# produces run on Windows, or on Linux under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CONSOLE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CONSOLE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CONSOLE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CONSOLE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the mingw-w64 tree only; programs that the
# build runs (Python, tmux, Wine) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CONSOLE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
