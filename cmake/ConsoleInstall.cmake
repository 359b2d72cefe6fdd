# Install rules: the static library `console`, its header and the include
# files for MASM and NASM, on POSIX hosts
# the stand-in for the kernel services (library and header) as well, on
# Windows the library with the stream services (console_streams), a CMake
# package that gives console::console and console::streams
# (find_package(console CONFIG)), pkg-config files console.pc and
# console-streams.pc, and the licence and the list of changes. Everything
# is relocatable: the package and the .pc files find the files relative to
# where they themselves are installed.
include(CMakePackageConfigHelpers)

set(CONSOLE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/console)

set(installed_targets console console_streams console_platform_headers)
if(NOT WIN32)
  list(APPEND installed_targets console_platform)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/include/console_services.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# console::ms_abi, where it is built: its two archives, console-ms-abi.pc
# and the CMake function that names a program's entry; and its checked
# library, console::ms_abi_checked, with console-ms-abi-checked.pc.
if(TARGET console_ms_abi)
  list(APPEND installed_targets console_ms_abi console_platform_ms_abi)
  if(TARGET console_ms_abi_checked)
    list(APPEND installed_targets console_ms_abi_checked)
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/ConsoleMsAbiProgram.cmake DESTINATION ${CONSOLE_CMAKE_DIR})
endif()

install(TARGETS ${installed_targets} EXPORT consoleTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Beside console.h, the include files for programs in MASM and NASM, the
# kernel services' header and console_call.h, which both headers include.
install(FILES ${PROJECT_SOURCE_DIR}/library/include/console.h
              ${PROJECT_SOURCE_DIR}/library/include/console_checked.h
              ${PROJECT_SOURCE_DIR}/library/include/console_masm.inc
              ${PROJECT_SOURCE_DIR}/library/include/console_nasm.inc
              ${PROJECT_SOURCE_DIR}/platform/include/console_kernel.h
              ${PROJECT_SOURCE_DIR}/platform/include/console_call.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT consoleTargets NAMESPACE console:: DESTINATION ${CONSOLE_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/consoleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/consoleConfig.cmake
  INSTALL_DESTINATION ${CONSOLE_CMAKE_DIR})
# Versions 0.x may change the interface from one minor version to the next.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/consoleConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/consoleConfig.cmake
              ${PROJECT_BINARY_DIR}/consoleConfigVersion.cmake
  DESTINATION ${CONSOLE_CMAKE_DIR})

# console.pc names its directories relative to its own place (${pcfiledir}),
# so the tree can be installed under any prefix (cmake --install --prefix).
# The library is static only: everything it needs is in Libs.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(CONSOLE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/root/${pc_dir}" "/root")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(CONSOLE_PC_PREFIX "\${pcfiledir}/${up}")
endif()
# On Windows a program built with console-streams calls the stream
# services where it names the console's own, as console::streams has it.
if(WIN32)
  set(CONSOLE_PC_LIBS "-lconsole -lkernel32")
  set(CONSOLE_STREAMS_PC_LIBS "-lconsole_streams -lkernel32")
  set(CONSOLE_STREAMS_PC_CFLAGS " -DCONSOLE_STREAM_SERVICES")
else()
  set(CONSOLE_PC_LIBS "-lconsole -lconsole_platform")
  set(CONSOLE_STREAMS_PC_LIBS "${CONSOLE_PC_LIBS}")
  set(CONSOLE_STREAMS_PC_CFLAGS "")
endif()
# pkg-config's -l flags are for GNU-style tools; a build with MSVC's tools
# installs the CMake package alone.
set(pc_files console console-streams)
if(CONSOLE_MSVC_FRONT_END)
  set(pc_files "")
endif()
foreach(pc IN LISTS pc_files)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${pc_dir})
endforeach()

if(TARGET console_ms_abi)
  list(JOIN CONSOLE_MS_ABI_LINK_OPTIONS " " CONSOLE_MS_ABI_PC_LINK_OPTIONS)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/console-ms-abi.pc.in ${PROJECT_BINARY_DIR}/console-ms-abi.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/console-ms-abi.pc DESTINATION ${pc_dir})
  if(TARGET console_ms_abi_checked)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/console-ms-abi-checked.pc.in
      ${PROJECT_BINARY_DIR}/console-ms-abi-checked.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/console-ms-abi-checked.pc DESTINATION ${pc_dir})
  endif()
endif()

# A Windows build installs its toolchain file in share/console, for a
# consumer to build the way this project does. A build with MSVC's tools
# and no Windows SDK (clang-cl on Linux) also installs what stands in for
# the SDK, beside it in no-sdk/, where that toolchain file looks: the
# windows.h of the kernel services, kernel32.def and the kernel32.lib
# made from it.
set(console_data_dir ${CMAKE_INSTALL_DATADIR}/console)
if(MINGW)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake DESTINATION ${console_data_dir})
elseif(CONSOLE_NO_C_RUNTIME)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/clang-cl-x86_64.cmake
                ${PROJECT_SOURCE_DIR}/cmake/ConsoleLlvmMl.cmake
                ${PROJECT_SOURCE_DIR}/cmake/llvm-ml-order.txt
    DESTINATION ${console_data_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/no-sdk/windows.h
                ${PROJECT_SOURCE_DIR}/cmake/no-sdk/kernel32.def
                ${CONSOLE_NO_SDK_KERNEL32}
    DESTINATION ${console_data_dir}/no-sdk)
endif()

# The licence goes with every copy of the library.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The user documentation goes with the library too, beside the licence:
# the README, and the guides under docs/ as the README links them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/usage.md
              ${PROJECT_SOURCE_DIR}/docs/assembly.md
              ${PROJECT_SOURCE_DIR}/docs/console.md
              ${PROJECT_SOURCE_DIR}/docs/performance.md
              ${PROJECT_SOURCE_DIR}/docs/reliability.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The Windows toolchain's name in the files that differ between the two
# zips: msvc (Visual Studio's tools) or mingw (mingw-w64).
if(CONSOLE_MSVC_FRONT_END)
  set(console_toolchain msvc)
elseif(WIN32)
  set(console_toolchain mingw)
endif()

# ---- The checked library -------------------------------------------------
# console::checked (libconsole_checked.a, console_checked.lib) and
# console::checked_streams beside the plain library, in the same CMake
# package, with the pkg-config files console-checked.pc and
# console-checked-streams.pc.
if(TARGET console_checked)
  set(checked_targets console_checked)
  if(TARGET console_checked_streams)
    list(APPEND checked_targets console_checked_streams)
  endif()
  install(TARGETS ${checked_targets} EXPORT consoleTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(WIN32)
    set(CONSOLE_CHECKED_PC_LIBS "-lconsole_checked -lkernel32")
    set(CONSOLE_CHECKED_STREAMS_PC_LIBS "-lconsole_checked_streams -lkernel32")
  else()
    set(CONSOLE_CHECKED_PC_LIBS "-lconsole_checked -lconsole_platform")
    set(CONSOLE_CHECKED_STREAMS_PC_LIBS "${CONSOLE_CHECKED_PC_LIBS}")
  endif()
  if(NOT CONSOLE_MSVC_FRONT_END)
    foreach(pc IN ITEMS console-checked console-checked-streams)
      configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
      install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${pc_dir})
    endforeach()
  endif()
  # The starter projects (templates/) for the assemblers of this package's
  # toolchain: the checked library in a Debug build, the default, the plain
  # one else. On Windows each has a build.bat for the toolchain's own
  # command line (build-<toolchain>.bat where a starter serves both).
  if(CONSOLE_MSVC_FRONT_END)
    set(templates masm nasm-windows)
  elseif(WIN32)
    set(templates nasm-windows)
  else()
    set(templates nasm-linux)
  endif()
  foreach(template IN LISTS templates)
    set(source ${PROJECT_SOURCE_DIR}/templates/${template})
    install(DIRECTORY ${source} DESTINATION ${CMAKE_INSTALL_DATADIR}/console/templates
      PATTERN "build-*.bat" EXCLUDE)
    if(EXISTS ${source}/build-${console_toolchain}.bat)
      install(FILES ${source}/build-${console_toolchain}.bat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/console/templates/${template} RENAME build.bat)
    endif()
  endforeach()
endif()

# A Windows tree opens on README.txt: how to check the download, and how
# to build and run a starter with the toolchain's own commands.
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/templates/README-${console_toolchain}.txt.in
    ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
endif()

# ---- console-run -----------------------------------------------------------
# One command from a source file in assembly to a running program, and the
# grading mode (tools/): bin/console-run, a launcher that finds the tree
# relative to its own place, and its Python modules in share/console/tools,
# which it puts first on its module path (a module installed beside them
# can be imported from there). Installed where the checked library and the
# routine that calls a System V entry as a procedure are built.
if(TARGET console_checked AND CONSOLE_CALLED_ENTRY_LINK_OPTIONS AND NOT CONSOLE_SANITIZE)
  set(CONSOLE_RUN_TOOLS_DIR ${CMAKE_INSTALL_DATADIR}/console/tools)
  file(RELATIVE_PATH CONSOLE_RUN_UP "/root/${CMAKE_INSTALL_BINDIR}" "/root")
  list(JOIN CONSOLE_CALLED_ENTRY_LINK_OPTIONS " " CONSOLE_RUN_CALLED_ENTRY_OPTIONS)
  configure_file(${PROJECT_SOURCE_DIR}/tools/console-run.in ${PROJECT_BINARY_DIR}/console-run @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/console-run DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/console_run.py
                ${PROJECT_SOURCE_DIR}/tools/console_build.py
                ${PROJECT_SOURCE_DIR}/tools/console_grade.py
                ${PROJECT_SOURCE_DIR}/tools/console_junit.py
                ${PROJECT_SOURCE_DIR}/tools/console_masm.py
    DESTINATION ${CONSOLE_RUN_TOOLS_DIR})
  # The order in which console_masm.py prefers the versions of llvm-ml.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/llvm-ml-order.txt
    DESTINATION ${CMAKE_INSTALL_DATADIR}/console)
  set(CONSOLE_RUN_INSTALLED ON)
endif()
