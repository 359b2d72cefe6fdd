# Adds the members of the import library IMPORTS to the archive ARCHIVE,
# unpacking them in WORK (GNU ar), or with MSVC_LIB set, through MSVC's lib
# (llvm-lib), which takes the members of the libraries it is given.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(MSVC_LIB)
  execute_process(COMMAND ${AR} /nologo /out:${WORK}/joined.lib ${ARCHIVE} ${IMPORTS}
    COMMAND_ERROR_IS_FATAL ANY)
  file(COPY_FILE ${WORK}/joined.lib ${ARCHIVE})
  return()
endif()
execute_process(COMMAND ${AR} x ${IMPORTS} WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB members ${WORK}/*.o)
list(SORT members)
execute_process(COMMAND ${AR} qs ${ARCHIVE} ${members} COMMAND_ERROR_IS_FATAL ANY)
