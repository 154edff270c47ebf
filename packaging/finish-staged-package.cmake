# Run by CPack in its staging folder before the package is made, to give the
# package what Debian's own tools would: manual pages and the changelog gzipped
# (with -n, so that the package is the same from one build to the next), and
# the programs without the compiler's .comment and .note sections, which the
# plain strip of CPACK_STRIP_FILES keeps.
find_program(GZIP gzip REQUIRED)
find_program(STRIP strip REQUIRED)
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE docs "${staged}/*/share/man/man*/*.[1-9]" "${staged}/*/share/doc/*/changelog")
file(GLOB programs "${staged}/*/bin/*")
if(NOT docs OR NOT programs)
  message(FATAL_ERROR "no manual page, changelog or program found under ${staged}")
endif()
foreach(f IN LISTS docs)
  execute_process(COMMAND ${GZIP} -9nf ${f} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(f IN LISTS programs)
  execute_process(COMMAND ${STRIP} --remove-section=.comment --remove-section=.note ${f}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
