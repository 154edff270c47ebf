# Run by CPack in its staging folder before the package is made: gzips the
# manual pages and the changelog with -n, so that the package is the same
# from one build to the next.
find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE to_compress
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog")
if(NOT to_compress)
  message(FATAL_ERROR "no manual page or changelog found under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(f IN LISTS to_compress)
  execute_process(COMMAND ${GZIP} -9nf ${f} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
