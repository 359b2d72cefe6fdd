# Adds the members of the import library IMPORTS to the archive ARCHIVE,
# unpacking them in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${AR} x ${IMPORTS} WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB members ${WORK}/*.o)
list(SORT members)
execute_process(COMMAND ${AR} qs ${ARCHIVE} ${members} COMMAND_ERROR_IS_FATAL ANY)
