# console_masm_objects(<variable> SOURCES <file>... [LLVM_ML <program>]
#                      [INCLUDE_DIRECTORIES <dir>...] [OUTPUT_DIRECTORY <dir>]
#                      [ENTRY <entry-variable>])
#
# Assembles MASM files as courses write them for ml64 with LLVM's llvm-ml:
# each file goes through tools/console_masm.py first, which turns what
# llvm-ml lacks (PROTO, .const, OPTION CASEMAP:NONE, END name, LABEL,
# EXTRN, LOCAL, USES, PROC parameters) into what it takes, keeping the
# file's name and line numbers in llvm-ml's messages, and names what 64-bit
# MASM has not (.IF, INVOKE, ADDR) with what to write instead. <variable>
# gets the objects (COFF), to be linked like any other, for example into
# a program for Linux with console_ms_abi_program(). The file's own folder
# and INCLUDE_DIRECTORIES are searched for INCLUDE files. LLVM_ML is the
# assembler (default: CONSOLE_LLVM_ML, the best one installed, from
# ConsoleLlvmMl.cmake); OUTPUT_DIRECTORY where the translated files and the
# objects go (default: masm/ in the current binary folder). ENTRY sets
# <entry-variable> to the entry that a file's `END name` names, read when
# CMake configures.
include(${CMAKE_CURRENT_LIST_DIR}/ConsoleLlvmMl.cmake)
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(CONSOLE_MASM_TRANSLATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/console_masm.py
  CACHE FILEPATH "tools/console_masm.py: course MASM made ready for llvm-ml")

function(console_masm_objects out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LLVM_ML;OUTPUT_DIRECTORY;ENTRY"
    "SOURCES;INCLUDE_DIRECTORIES")
  if(NOT arg_SOURCES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "console_masm_objects(<variable> SOURCES <file>...): the files")
  endif()
  if(NOT arg_LLVM_ML)
    console_find_llvm_ml(CONSOLE_LLVM_ML)
    set(arg_LLVM_ML ${CONSOLE_LLVM_ML})
  endif()
  if(NOT arg_LLVM_ML)
    message(FATAL_ERROR "llvm-ml was not found (Debian: llvm-16; scripts/setup.sh installs it)")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/masm)
  endif()
  console_llvm_ml_version(${arg_LLVM_ML} version)
  set(includes "")
  foreach(dir IN LISTS arg_INCLUDE_DIRECTORIES)
    list(APPEND includes -I ${dir})
  endforeach()
  set(objects "")
  set(entry "")
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    get_filename_component(stem ${source} NAME_WE)
    get_filename_component(folder ${source} DIRECTORY)
    set(translated ${arg_OUTPUT_DIRECTORY}/${stem}.asm)
    set(object ${arg_OUTPUT_DIRECTORY}/${stem}.obj)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUTPUT_DIRECTORY}
      COMMAND Python3::Interpreter ${CONSOLE_MASM_TRANSLATOR} --llvm-ml-version=${version}
        ${source} ${translated}
      COMMAND ${arg_LLVM_ML} -m64 -I ${folder} ${includes} /c /Fo ${object} ${translated}
      DEPENDS ${source} ${CONSOLE_MASM_TRANSLATOR}
      COMMENT "Assembling ${stem}.asm (course MASM) with ${arg_LLVM_ML}"
      VERBATIM)
    list(APPEND objects ${object})
    if(arg_ENTRY AND NOT entry)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
      execute_process(COMMAND ${Python3_EXECUTABLE} ${CONSOLE_MASM_TRANSLATOR} --entry ${source}
        OUTPUT_VARIABLE entry OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
  if(arg_ENTRY)
    set(${arg_ENTRY} ${entry} PARENT_SCOPE)
  endif()
endfunction()
