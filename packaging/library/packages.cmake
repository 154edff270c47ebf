# The library's three Debian packages, one CPack component each:
#   library      libanglerot1       the shared library
#   development  libanglerot-dev    header, CMake package, pkg-config file
#   python       python3-anglerot   the Python module
# Each carries the project's copyright file and changelog, as Debian asks of
# every package.
set(ANGLEROT_LIBRARY_PACKAGES library libanglerot1 development libanglerot-dev)
if(TARGET anglerot_python)
  list(APPEND ANGLEROT_LIBRARY_PACKAGES python python3-anglerot)
endif()
set(i 0)
list(LENGTH ANGLEROT_LIBRARY_PACKAGES n)
while(i LESS n)
  list(GET ANGLEROT_LIBRARY_PACKAGES ${i} component)
  math(EXPR j "${i} + 1")
  list(GET ANGLEROT_LIBRARY_PACKAGES ${j} package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/packaging/changelog
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  math(EXPR i "${i} + 2")
endwhile()

set(exact "(= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "\
This package holds libanglerot, the shared library that measures an image\n\
held in memory exactly as anglerot measures rotain.pgm: the same angle, bit\n\
for bit, with the whole search, and the program's diagnostic instead of a\n\
stop when no angle can be found.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libanglerot1 ${exact}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "\
This package holds what programs built against libanglerot need: the header\n\
anglerot/anglerot.hpp, the CMake package (find_package(anglerot), target\n\
anglerot::anglerot) and the pkg-config file anglerot.pc.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "libanglerot1 ${exact}, python3 (>= 3.11~), python3 (<< 3.12), python3-numpy")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "\
This package holds the Python module anglerot: anglerot.measure() on a 2-D\n\
integer numpy array gives the angle anglerot would write to rota.in, bit for\n\
bit, with the search as numpy arrays; anglerot.read_pgm() reads a grey map\n\
with the program's own rules.")
# Byte-compiled on installation, cleaned on removal (control files must be
# named postinst and prerm).
configure_file(${CMAKE_CURRENT_LIST_DIR}/python3-anglerot.postinst ${PROJECT_BINARY_DIR}/python3-anglerot/postinst COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/python3-anglerot.prerm ${PROJECT_BINARY_DIR}/python3-anglerot/prerm COPYONLY)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/python3-anglerot/postinst ${PROJECT_BINARY_DIR}/python3-anglerot/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The module needs the library of the same build: dpkg-shlibdeps finds it
# there, and the exact dependency above names its package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/api)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ldconfig-trigger.cmake)
