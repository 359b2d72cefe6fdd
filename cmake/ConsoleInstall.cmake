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

set(installed_targets console console_platform_headers)
if(TARGET console_streams)
  list(APPEND installed_targets console_streams)
endif()
if(NOT WIN32)
  list(APPEND installed_targets console_platform)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/include/console_services.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

install(TARGETS ${installed_targets} EXPORT consoleTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Beside console.h, the include files for programs in MASM and NASM.
install(FILES ${PROJECT_SOURCE_DIR}/library/include/console.h
              ${PROJECT_SOURCE_DIR}/library/include/console_masm.inc
              ${PROJECT_SOURCE_DIR}/library/include/console_nasm.inc
              ${PROJECT_SOURCE_DIR}/platform/include/console_kernel.h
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
if(WIN32)
  set(CONSOLE_PC_LIBS "-lconsole -lkernel32")
  set(CONSOLE_STREAMS_PC_LIBS "-lconsole_streams -lkernel32")
else()
  set(CONSOLE_PC_LIBS "-lconsole -lconsole_platform")
  set(CONSOLE_STREAMS_PC_LIBS "${CONSOLE_PC_LIBS}")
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

# A build with MSVC's tools and no Windows SDK (clang-cl on Linux) installs
# what stands in for the SDK, so that a consumer builds the way this
# project does: the toolchain file, and beside it in no-sdk/ the windows.h
# of the kernel services, kernel32.def and the kernel32.lib made from it.
if(CONSOLE_MSVC_FRONT_END AND CONSOLE_NO_C_RUNTIME)
  set(console_data_dir ${CMAKE_INSTALL_DATADIR}/console)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/clang-cl-x86_64.cmake DESTINATION ${console_data_dir})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/no-sdk/windows.h
                ${PROJECT_SOURCE_DIR}/cmake/no-sdk/kernel32.def
                ${CMAKE_BINARY_DIR}/no-sdk/kernel32.lib
    DESTINATION ${console_data_dir}/no-sdk)
endif()

# The licence goes with every copy of the library.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
  # The starter project (templates/) for the assembler of this package's
  # toolchain: the checked library in a Debug build, the plain one else.
  if(CONSOLE_MSVC_FRONT_END)
    set(template masm)
  elseif(WIN32)
    set(template nasm-windows)
  else()
    set(template nasm-linux)
  endif()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/templates/${template}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/console/templates)
endif()
