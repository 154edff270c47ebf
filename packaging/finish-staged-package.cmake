# Run by CPack in its staging folder before the package is made, to give the
# package what Debian's own tools would: manual pages and the changelog gzipped
# (with -n, so that the package is the same from one build to the next), and
# the programs and libraries without the compiler's .comment and .note
# sections, which the plain strip of CPACK_STRIP_FILES keeps. Each package's
# files lie in a folder of their own (its component's).
find_program(GZIP gzip REQUIRED)
find_program(STRIP strip REQUIRED)
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE staged_files "${staged}/*")
set(docs ${staged_files})
list(FILTER docs INCLUDE REGEX "/share/(man/man[1-9]/[^/]+\\.[1-9]|doc/[^/]+/changelog)$")
set(programs ${staged_files})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
set(libraries ${staged_files})
list(FILTER libraries INCLUDE REGEX "/lib/.*\\.so(\\.[0-9.]+)?$")
foreach(f IN LISTS libraries)
  # The development link must stay a link.
  if(NOT IS_SYMLINK ${f})
    list(APPEND programs ${f})
  endif()
endforeach()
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
