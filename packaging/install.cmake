# Where `cmake --install` puts the programs, their manual pages and the
# documentation; included at the end of the top-level CMakeLists.txt, once every
# program target exists.
include(GNUInstallDirs)

# Directories are created 0755 whatever the umask of the person installing.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The manual pages carry the project version in their footer.
set(man_pages anglerot.1)
# anglerot-batch installs itself (src/batch); its page goes with it.
if(TARGET anglerot-batch)
  list(APPEND man_pages anglerot-batch.1)
endif()
set(ANGLEROT_MAN_PAGE_FILES "")
foreach(page IN LISTS man_pages)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND ANGLEROT_MAN_PAGE_FILES ${PROJECT_BINARY_DIR}/man/${page})
endforeach()

install(TARGETS anglerot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_SOURCE_DIR}/packaging/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links to docs/: the installed copy keeps its links.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
install(FILES ${PROJECT_SOURCE_DIR}/examples/rotain.pgm DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
if(EXISTS ${PROJECT_SOURCE_DIR}/examples/slurm)
  # Documentation is never executable (Debian's rule): users copy the scripts and
  # hand them to sbatch, which does not need the bit.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/slurm DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/library/packages.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/cpack.cmake)

if(ANGLEROT_TESTS)
  add_subdirectory(tests/package)
endif()
