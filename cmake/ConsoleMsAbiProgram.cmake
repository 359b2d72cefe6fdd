# console_ms_abi_program(<target> ENTRY <name> [CHECKED])
#
# Makes <target> a program written for 64-bit Windows that runs on Linux:
# it links console::ms_abi, the library and the kernel services in the
# Microsoft x64 convention, and the system enters it as Windows does, at
# its entry <name>, with no C runtime start-up before it. That entry may
# return: its EAX is then the process's exit status. The same as the link
# line
#
#     cc -o prog prog.o -Wl,--defsym=console_entry=<name> $(pkg-config --libs console-ms-abi)
#
# CHECKED links console::ms_abi_checked, the same with each call checked
# (docs/assembly.md, "The checked library"), in place of console::ms_abi.
# A program of assembly alone names its link language (LINKER_LANGUAGE C).
function(console_ms_abi_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CHECKED" "ENTRY" "")
  if(NOT arg_ENTRY OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "console_ms_abi_program(${target} ENTRY <name>): the program's entry")
  endif()
  if(arg_CHECKED)
    target_link_libraries(${target} PRIVATE console::ms_abi_checked)
  else()
    target_link_libraries(${target} PRIVATE console::ms_abi)
  endif()
  target_link_options(${target} PRIVATE "LINKER:--defsym=console_entry=${arg_ENTRY}")
endfunction()
