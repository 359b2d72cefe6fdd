# How this project's own targets are built: warnings, sanitizers,
# freestanding code, and programs that start at their own entry. Each is
# stated here once and linked (or called) by the targets that want it.

# Each list of flags below comes in two spellings, chosen by the compiler's
# front end, not by its name: GNU-style for gcc and clang, MSVC-style for
# cl and clang-cl (cmake/clang-cl-x86_64.cmake).
if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
  set(CONSOLE_MSVC_FRONT_END ON)
else()
  set(CONSOLE_MSVC_FRONT_END OFF)
endif()

# CONSOLE_NO_C_RUNTIME: with MSVC's tools a build may have no C or C++
# runtime to link, where there is no Windows SDK (clang-cl on Linux; the
# toolchain file gives the compilers the SDK's stand-ins). A program with
# main() is linked to find out. Such a build has only programs with their
# own entry, and makes the stand-in kernel32.lib (platform/CMakeLists.txt)
# at CONSOLE_NO_SDK_KERNEL32.
set(CONSOLE_NO_C_RUNTIME OFF)
if(CONSOLE_MSVC_FRONT_END)
  include(CheckCSourceCompiles)
  block()
    set(CMAKE_TRY_COMPILE_TARGET_TYPE EXECUTABLE)
    check_c_source_compiles("int main(void) { return 0; }" CONSOLE_HAVE_C_RUNTIME)
  endblock()
  if(NOT CONSOLE_HAVE_C_RUNTIME)
    set(CONSOLE_NO_C_RUNTIME ON)
    set(CONSOLE_NO_SDK_KERNEL32 ${PROJECT_BINARY_DIR}/no-sdk/kernel32.lib)
    if(NOT CMAKE_DLLTOOL)
      message(FATAL_ERROR "llvm-dlltool was not found: with no Windows SDK it makes kernel32.lib "
                          "(Debian: llvm; scripts/setup.sh installs it)")
    endif()
  endif()
endif()

# Warnings for this project's own targets.
add_library(console_warnings INTERFACE)
if(CONSOLE_MSVC_FRONT_END)
  target_compile_options(console_warnings INTERFACE
    /W4 $<$<BOOL:${CONSOLE_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(console_warnings INTERFACE
    -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow
    $<$<BOOL:${CONSOLE_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

# Sanitizers, for the targets that link this: in a CONSOLE_SANITIZE build
# they are built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Their runtime reaches every program that links such code, also through
# a static library, except a program with the target property
# CONSOLE_NO_SANITIZERS: one that starts with no runtime that could host
# them (console_entry_program ... STATIC), and so must take none of that
# code.
add_library(console_sanitize INTERFACE)
if(CONSOLE_SANITIZE)
  target_compile_options(console_sanitize INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(console_sanitize INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:CONSOLE_NO_SANITIZERS>>>:-fsanitize=address,undefined>)
  # The fuzzers steer by the coverage of everything they run.
  if(CONSOLE_FUZZ)
    target_compile_options(console_sanitize INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

# Freestanding code: it calls nothing but the kernel services, so a program
# with no C runtime can hold it. The flags are for C and C++ sources; an
# assembler gets none of them. No loop may become a call of strlen,
# memset or memcpy, there are no exceptions to unwind and no stack
# protector to call.
#
# MSVC-style: no security cookie (/GS-), no names of default libraries in
# the objects (/Zl), so that a program links only what it names, and no
# exceptions (/EHs-c-, which overrides the /EHsc of CMake's default flags)
# or run-time type information. clang-cl is told to be freestanding as
# well, which keeps its loops from becoming calls of memset and memcpy; it
# ignores the runtime checks (/RTC) of CMake's debug flags.
add_library(console_freestanding INTERFACE)
if(CONSOLE_MSVC_FRONT_END)
  target_compile_options(console_freestanding INTERFACE
    "$<$<COMPILE_LANGUAGE:C,CXX>:/GS-;/Zl>" "$<$<COMPILE_LANGUAGE:CXX>:/EHs-c-;/GR->"
    "$<$<OR:$<COMPILE_LANG_AND_ID:C,Clang>,$<COMPILE_LANG_AND_ID:CXX,Clang>>:/clang:-ffreestanding;/clang:-fno-builtin>")
else()
  target_compile_options(console_freestanding INTERFACE
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffreestanding;-fno-builtin;-fno-stack-protector;-fno-asynchronous-unwind-tables>"
    "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>"
    "$<$<OR:$<COMPILE_LANG_AND_ID:C,GNU>,$<COMPILE_LANG_AND_ID:CXX,GNU>>:-fno-tree-loop-distribute-patterns>")
endif()

set(CONSOLE_LLD_LINK_SYMTAB OFF)
if(CONSOLE_MSVC_FRONT_END AND CMAKE_LINKER MATCHES "lld-link[^/\\]*$")
  set(CONSOLE_LLD_LINK_SYMTAB ON)
endif()

if(WIN32)
  # The manifest of programs with their own entry is a resource.
  enable_language(RC)
endif()

# console_entry_program(<target> <entry> [STATIC])
#
# Makes <target> a program that the system starts at <entry>, with no C
# runtime start-up before it: freestanding code, a console program. On
# Windows it links nothing but KERNEL32 and what it names itself, carries
# the manifest that asks for the rights of the user who starts it, and can
# be loaded at any address with a non-executable stack and data. With
# MSVC's tools the manifest is the resource alone (/MANIFEST:NO: no second
# one beside the program), and lld-link keeps a COFF symbol table
# (/DEBUG:SYMTAB, which link has not), read by the binutils as they read a
# mingw-w64 build's.
#
# STATIC: on POSIX hosts the program is linked statically as well, so that
# no dynamic loader runs before its entry either. Only for a program that
# calls nothing of the C library that needs the C library's own start-up:
# the stand-in's ExitProcess alone (Project). Without STATIC the dynamic
# loader initialises the C library, which the stand-in's console services
# need. A static program has no runtime that could host the sanitizers
# (CONSOLE_NO_SANITIZERS): where the build is sanitized it takes the
# stand-in's plain build, which comes first on its link line, so that
# nothing sanitized is linked in (link the library after this call).
function(console_entry_program target entry)
  cmake_parse_arguments(PARSE_ARGV 2 arg "STATIC" "" "")
  target_link_libraries(${target} PRIVATE console_freestanding)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/entry_program.rc)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/entry_program.rc
      TARGET_DIRECTORY ${target}
      PROPERTIES OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/app.manifest)
    if(CONSOLE_MSVC_FRONT_END)
      target_link_options(${target} PRIVATE /ENTRY:${entry} /SUBSYSTEM:CONSOLE /NODEFAULTLIB
        /DYNAMICBASE /NXCOMPAT /HIGHENTROPYVA /MANIFEST:NO
        $<$<BOOL:${CONSOLE_LLD_LINK_SYMTAB}>:/DEBUG:SYMTAB>)
    else()
      target_link_options(${target} PRIVATE -nostartfiles -nostdlib -Wl,--entry,${entry}
        -Wl,--subsystem,console -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
    endif()
    # The kernel services' declarations, and kernel32.
    target_link_libraries(${target} PRIVATE console_platform_headers)
  elseif(arg_STATIC)
    target_link_options(${target} PRIVATE -static -nostartfiles -Wl,--entry=${entry})
    set_target_properties(${target} PROPERTIES CONSOLE_NO_SANITIZERS ON)
    target_link_libraries(${target} PRIVATE $<TARGET_NAME_IF_EXISTS:console_platform_plain>)
  else()
    target_link_options(${target} PRIVATE -nostartfiles -Wl,--entry=${entry})
  endif()
endfunction()
