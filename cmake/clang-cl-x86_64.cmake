# Building for 64-bit Windows (x86-64) with the tools of Visual Studio's
# clang toolset: clang-cl compiles with MSVC's command line and ABI,
# lld-link links, llvm-lib makes static libraries, llvm-rc compiles
# resources, llvm-ml assembles MASM. The programs this produces run on Windows, or on Linux under
# Wine.
#
# The tools are taken from the PATH (also with a version suffix, as
# Debian names them) or from LLVM's own bin folder (/usr/lib/llvm-*/bin).
#
# Without a Windows SDK (on Linux there is none) the build gets the least
# that serves in its place, from cmake/no-sdk:
#   - windows.h declaring the seven kernel services the library calls
#     (GetStdHandle, WriteConsoleA, ReadConsoleA, GetConsoleMode,
#     SetConsoleMode, GetSystemTime, ExitProcess), with their types;
#   - kernel32.lib, an import library for those seven, made from
#     kernel32.def with llvm-dlltool when the project is configured.
# There is no C or C++ runtime library either: only programs with their own
# entry and no runtime can be linked. On a Visual Studio machine (the
# Developer Command Prompt sets INCLUDE and LIB) the SDK's own windows.h
# and kernel32.lib are used instead, with no change to the sources.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# Each tool is looked for as scripts/llvm-tools.sh looks for it: NAME, or
# NAME with a version suffix (NAME-16), in a folder of the PATH or in an
# LLVM bin folder (/usr/lib/llvm-*/bin). The plain name comes first, then
# the newest version.
cmake_path(CONVERT "$ENV{PATH}" TO_CMAKE_PATH_LIST console_llvm_dirs NORMALIZE)
file(GLOB console_llvm_bin_dirs LIST_DIRECTORIES true /usr/lib/llvm-*/bin)
list(SORT console_llvm_bin_dirs COMPARE NATURAL ORDER DESCENDING)
list(APPEND console_llvm_dirs ${console_llvm_bin_dirs})

foreach(tool IN ITEMS clang-cl lld-link llvm-lib llvm-rc llvm-dlltool)
  set(versioned)
  foreach(dir IN LISTS console_llvm_dirs)
    file(GLOB found RELATIVE "${dir}" "${dir}/${tool}-[0-9]*")
    list(APPEND versioned ${found})
  endforeach()
  list(REMOVE_DUPLICATES versioned)
  list(SORT versioned COMPARE NATURAL ORDER DESCENDING)
  string(TOUPPER "CONSOLE_${tool}" variable)
  string(REPLACE "-" "_" variable "${variable}")
  find_program(${variable} NAMES ${tool} ${versioned}
    PATHS ${console_llvm_bin_dirs} NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${variable})
    message(FATAL_ERROR "${tool} was not found on the PATH nor in LLVM's bin folder "
                        "(Debian: clang-tools, lld and llvm; scripts/setup.sh installs them)")
  endif()
endforeach()

# MASM: llvm-ml, LLVM's MASM-compatible assembler, for 64-bit code (-m64,
# which ml64 needs not). Optional: without it a project cannot enable
# ASM_MASM, and this one builds no MASM example.
find_program(CONSOLE_LLVM_ML NAMES llvm-ml llvm-ml-16 llvm-ml-15 llvm-ml-14
  HINTS ${console_llvm_hints} NO_CMAKE_FIND_ROOT_PATH)
if(CONSOLE_LLVM_ML)
  set(CMAKE_ASM_MASM_COMPILER ${CONSOLE_LLVM_ML})
  set(CMAKE_ASM_MASM_FLAGS_INIT -m64)
endif()

set(CMAKE_C_COMPILER ${CONSOLE_CLANG_CL})
set(CMAKE_CXX_COMPILER ${CONSOLE_CLANG_CL})
set(CMAKE_LINKER ${CONSOLE_LLD_LINK})
set(CMAKE_AR ${CONSOLE_LLVM_LIB})
set(CMAKE_RC_COMPILER ${CONSOLE_LLVM_RC})
# No manifest tool either: lld-link writes no manifest beside a program
# (/MANIFEST:NO below), and a program that wants one carries it as a
# resource (cmake/entry_program.rc, compiled by llvm-rc).
set(CMAKE_MT "" CACHE FILEPATH "The manifest tool (none: manifests are resources)")
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)

# The SDK stand-ins, unless an SDK is there (LIB names kernel32.lib).
set(console_have_sdk OFF)
set(console_lib_dirs "$ENV{LIB}")
foreach(dir IN LISTS console_lib_dirs)
  if(EXISTS "${dir}/kernel32.lib")
    set(console_have_sdk ON)
  endif()
endforeach()
if(NOT console_have_sdk)
  set(console_no_sdk ${CMAKE_CURRENT_LIST_DIR}/no-sdk)
  set(console_import_dir ${CMAKE_BINARY_DIR}/no-sdk)
  file(MAKE_DIRECTORY ${console_import_dir})
  execute_process(
    COMMAND ${CONSOLE_LLVM_DLLTOOL} -m i386:x86-64 -d ${console_no_sdk}/kernel32.def
      -l ${console_import_dir}/kernel32.lib
    RESULT_VARIABLE console_dlltool_status)
  if(NOT console_dlltool_status EQUAL 0)
    message(FATAL_ERROR "llvm-dlltool could not make kernel32.lib from ${console_no_sdk}/kernel32.def")
  endif()
  # Tells the project to leave out what needs a C or C++ runtime; CMake's
  # checks of the compilers make a static library, since a program would
  # need one, and no program links the SDK's other libraries, which
  # CMake names by default.
  set(CONSOLE_NO_C_RUNTIME ON)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  foreach(lang IN ITEMS C CXX)
    set(CMAKE_${lang}_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every program")
  endforeach()
  foreach(lang IN ITEMS C CXX RC)
    set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES ${console_no_sdk})
  endforeach()
  foreach(kind IN ITEMS EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "/LIBPATH:${console_import_dir}")
  endforeach()
endif()
foreach(kind IN ITEMS EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " /MANIFEST:NO")
endforeach()
