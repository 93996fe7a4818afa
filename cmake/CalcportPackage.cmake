# Install and the Debian package: the two programs (stripped, hardened by the compile options in
# CMakeLists.txt), their manual pages compressed, README, the copyright (from LICENSE) and the
# changelog. PREFIX is /usr/local unless CMAKE_INSTALL_PREFIX says otherwise; DESTDIR is honoured.
include(GNUInstallDirs)

set(CALCPORT_MAINTAINER "Calcport maintainers <calcport@example.org>"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")

set(package_dir ${PROJECT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_dir})

# gzip -n: no name or time in the header, so that the same page gives the same bytes.
set(compressed)
foreach(source man/calcport.1 man/calcsim.1)
  get_filename_component(page ${source} NAME)
  add_custom_command(OUTPUT ${package_dir}/${page}.gz
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${package_dir}/${page}.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND compressed ${package_dir}/${page}.gz)
endforeach()

# The changelog in the form Debian reads; the package is native, so it is changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/debian/changelog.in ${package_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${package_dir}/changelog.gz
                   COMMAND gzip -9n -c ${package_dir}/changelog > ${package_dir}/changelog.gz
                   DEPENDS ${package_dir}/changelog VERBATIM)
add_custom_target(package_files ALL DEPENDS ${compressed} ${package_dir}/changelog.gz)

# The copyright file in Debian's machine-readable form, with the licence text of LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(GET license_lines 2 notice)
string(REGEX REPLACE "^Copyright \\(c\\) " "" holder "${notice}")
set(license_body "")
list(SUBLIST license_lines 4 -1 license_text)
foreach(line IN LISTS license_text)
  if(line STREQUAL "")
    string(APPEND license_body " .\n")
  else()
    string(APPEND license_body " ${line}\n")
  endif()
endforeach()
file(WRITE ${package_dir}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: calcport\n\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n${license_body}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS calcport calcsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed binaries are stripped, the compiler's .comment section (its name and version in
# every object) included.
install(CODE "
  foreach(program calcport calcsim)
    set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                            \"\${installed}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot strip \${installed}\")
    endif()
  endforeach()")
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${package_dir}/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calcport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CALCPORT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "move variables between a PC and TI-82, TI-85 and TI-92 calculators")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen terminal program, with commands for scripts, that sends and\n receives calculator variables over two-wire and Graph Link cables, and\n converts and inspects their files.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
include(CPack)
