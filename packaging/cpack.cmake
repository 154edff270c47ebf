# `cpack -G DEB` in a build folder makes anglerot_<version>_<arch>.deb from the
# install rules without a component, and the library's packages from theirs
# (library/packages.cmake). The version is the project's; the run-time dependencies come
# from dpkg-shlibdeps on the installed binaries.
set(CPACK_PACKAGE_NAME anglerot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "anglerot developers")
# SPDX-License-Identifier: MIT. A .deb has no licence field: the licence reaches
# the package as /usr/share/doc/anglerot/copyright (packaging/copyright, DEP-5).
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(ANGLEROT_MAINTAINER "Seed 7730fcad maintainers <maintainers@users.noreply.c-seed-7730fcad.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${ANGLEROT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "measure the tilt of a bright feature in grey-level images")
# Extended description: Debian wants lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "\
anglerot reads the plain grey map rotain.pgm in the current directory, finds\n\
the image's brightest column, and searches for the angle through which the\n\
strip beside it must be turned to stand the feature upright. It prints its\n\
progress and writes the angle, in degrees, to rota.in. Every byte it prints,\n\
every exit status and every bit of the angle are fixed, so that runs can be\n\
compared byte for byte.\n\
.\n\
anglerot-batch measures many images at once with the program's own code, one\n\
worker process per image on every core, into one CSV file that survives\n\
interruptions and can be split over the tasks of a Slurm job array.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME anglerot)
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Debian compresses manual pages and the changelog; `cmake --install` leaves
# them plain, so this runs on the staged package only.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/finish-staged-package.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
