# console_operations(<variable>)
#
# Sets <variable> to the names of the library's public operations, read
# from their one list, library/checked/operations.h, and stops the
# configuration when that list and the declarations of console.h, or of
# the include files for assembly, name different operations: an operation
# is added to the list first, and nothing that names them can be left
# behind without a word.
function(console_operations variable)
  set(dir ${PROJECT_SOURCE_DIR}/library)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${dir}/checked/operations.h ${dir}/include/console.h
    ${dir}/include/console_nasm.inc ${dir}/include/console_masm.inc)
  file(READ ${dir}/checked/operations.h text)
  string(REGEX MATCHALL "\n +X\\([A-Za-z0-9]+," lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n +X\\(([A-Za-z0-9]+),$" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "library/checked/operations.h: no operation read")
  endif()
  # Every list that names them, the same names.
  file(READ ${dir}/include/console.h header)
  string(REGEX MATCHALL "\nCONSOLE_CALL [^;(]*[ *]([A-Za-z0-9]+)\\(" declared "${header}")
  list(TRANSFORM declared REPLACE "^.*[ *]([A-Za-z0-9]+)\\($" "\\1")
  file(READ ${dir}/include/console_nasm.inc nasm)
  string(REGEX MATCHALL "\nextern [A-Za-z0-9]+" nasm_names "${nasm}")
  list(TRANSFORM nasm_names REPLACE "^\nextern " "")
  file(READ ${dir}/include/console_masm.inc masm)
  string(REGEX MATCHALL "\nextern [A-Za-z0-9]+:proc" masm_names "${masm}")
  list(TRANSFORM masm_names REPLACE "^\nextern ([A-Za-z0-9]+):proc$" "\\1")
  foreach(source IN ITEMS console.h:declared console_nasm.inc:nasm_names console_masm.inc:masm_names)
    string(REPLACE ":" ";" pair "${source}")
    list(GET pair 0 file)
    list(GET pair 1 list)
    foreach(name IN LISTS names)
      if(NOT name IN_LIST ${list})
        message(FATAL_ERROR "library/include/${file} does not declare ${name}, "
          "which library/checked/operations.h lists")
      endif()
    endforeach()
    if(file STREQUAL "console.h")
      foreach(name IN LISTS ${list})
        if(NOT name IN_LIST names)
          message(FATAL_ERROR "library/include/console.h declares ${name}, "
            "which library/checked/operations.h does not list: add it there")
        endif()
      endforeach()
    endif()
  endforeach()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()
