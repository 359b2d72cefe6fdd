# Release archives, made with CPack from the install rules: one per
# platform and toolchain, each unpacking to a folder
# console-VERSION-PLATFORM with the installed tree inside it (include/,
# lib/ with the CMake package and the pkg-config files, share/; on Windows
# README.txt on top, and a build.bat beside each starter). The
# pkg-config files and the CMake package find the files relative to
# themselves, so the tree works from wherever it is unpacked.
#
#   Linux                     console-VERSION-linux-x86_64.tar.gz
#   Windows, mingw-w64        console-VERSION-windows-x86_64-mingw.zip
#   Windows, MSVC-style tools console-VERSION-windows-x86_64-msvc.zip
#
# scripts/package.sh builds all three into dist/.
if(WIN32)
  if(CONSOLE_MSVC_FRONT_END)
    set(console_package_platform windows-x86_64-msvc)
  else()
    set(console_package_platform windows-x86_64-mingw)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" console_package_platform)
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME console)
set(CPACK_PACKAGE_VENDOR console)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME console-${PROJECT_VERSION}-${console_package_platform})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# A checksum file beside each archive, for a download to be checked.
set(CPACK_PACKAGE_CHECKSUM SHA256)
# No source archives: the sources come from the repository.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
