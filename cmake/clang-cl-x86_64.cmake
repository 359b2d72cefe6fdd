# Building for 64-bit Windows (x86-64) with the tools of Visual Studio's
# clang toolset: clang-cl compiles with MSVC's command line and ABI,
# lld-link links, llvm-lib makes static libraries, llvm-rc compiles
# resources, llvm-ml assembles MASM. The programs this produces run on
# Windows, or on Linux under Wine. This file only finds the tools and
# points them at the SDK's stand-ins where there is no SDK.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# Each tool is looked for as scripts/llvm-tools.sh looks for it: NAME, or
# NAME with a version suffix (NAME-16), in a folder of the PATH or in an
# LLVM bin folder (/usr/lib/llvm-*/bin). The plain name comes first, then
# the newest version; llvm-ml, the best version by llvm-ml-order.txt beside
# this file (ConsoleLlvmMl.cmake: some versions lack what others take, one
# crashes on a bad line). llvm-ml (MASM) and llvm-dlltool (import
# libraries from a .def file) are optional: without llvm-ml a project
# cannot enable ASM_MASM; llvm-dlltool makes the stand-in kernel32.lib of
# a build of the console library with no SDK.
cmake_path(CONVERT "$ENV{PATH}" TO_CMAKE_PATH_LIST console_llvm_dirs NORMALIZE)
file(GLOB console_llvm_bin_dirs LIST_DIRECTORIES true /usr/lib/llvm-*/bin)
list(SORT console_llvm_bin_dirs COMPARE NATURAL ORDER DESCENDING)
list(APPEND console_llvm_dirs ${console_llvm_bin_dirs})

include(${CMAKE_CURRENT_LIST_DIR}/ConsoleLlvmMl.cmake)
console_find_llvm_ml(CONSOLE_LLVM_ML)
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
  if(NOT ${variable} AND NOT tool MATCHES "^llvm-(ml|dlltool)$")
    message(FATAL_ERROR "${tool} was not found on the PATH nor in LLVM's bin folder "
                        "(Debian: clang-tools, lld and llvm; scripts/setup.sh installs them)")
  endif()
endforeach()

set(CMAKE_C_COMPILER ${CONSOLE_CLANG_CL})
set(CMAKE_CXX_COMPILER ${CONSOLE_CLANG_CL})
set(CMAKE_LINKER ${CONSOLE_LLD_LINK})
set(CMAKE_AR ${CONSOLE_LLVM_LIB})
set(CMAKE_RC_COMPILER ${CONSOLE_LLVM_RC})
if(CONSOLE_LLVM_ML)
  # 64-bit code (-m64), which ml64 needs not.
  set(CMAKE_ASM_MASM_COMPILER ${CONSOLE_LLVM_ML})
  set(CMAKE_ASM_MASM_FLAGS_INIT -m64)
endif()
if(CONSOLE_LLVM_DLLTOOL)
  set(CMAKE_DLLTOOL ${CONSOLE_LLVM_DLLTOOL})
endif()
# No manifest tool either: lld-link writes no manifest beside a program
# (/MANIFEST:NO below), and a program that wants one carries it as a
# resource (cmake/entry_program.rc, compiled by llvm-rc).
set(CMAKE_MT "" CACHE FILEPATH "The manifest tool (none: manifests are resources)")
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
foreach(kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "/MANIFEST:NO")
endforeach()

# Without a Windows SDK (on Linux there is none; with one, LIB names the
# folder of its kernel32.lib) the compilers get the least that serves in
# its place, from no-sdk/ beside this file: windows.h, declaring the seven
# kernel services the library calls with their types, and kernel32.lib,
# an import library for them (installed there with the console library;
# its own build makes it from kernel32.def). There is no C or C++ runtime
# either: CMake's checks of the compilers make a static library, since a
# program would need one, and no program links the SDK's other libraries,
# which CMake names by default. On a Visual Studio machine (the Developer
# Command Prompt sets INCLUDE and LIB) the SDK's own windows.h and
# kernel32.lib are used instead, with no change to the sources.
set(console_lib_dirs "$ENV{LIB}")
find_file(CONSOLE_SDK_KERNEL32 kernel32.lib PATHS ${console_lib_dirs}
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CONSOLE_SDK_KERNEL32)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  foreach(lang IN ITEMS C CXX)
    set(CMAKE_${lang}_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every program")
  endforeach()
  foreach(lang IN ITEMS C CXX RC)
    set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR}/no-sdk)
  endforeach()
  foreach(kind IN ITEMS EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " /LIBPATH:${CMAKE_CURRENT_LIST_DIR}/no-sdk")
  endforeach()
endif()
