# The Debian package of the tool: `cpack -G DEB` in a build tree (./dev package
# builds one for it). It holds /usr/bin/kalmirox, the manual page gzipped in
# /usr/share/man/man1, and the copyright file and changelog in
# /usr/share/doc/kalmirox. Its
# Depends are computed for the build by dpkg-shlibdeps (dpkg-dev), so they follow
# whatever the binary is linked against.

set(KALMIROX_MAINTAINER "kalmirox maintainers <maintainers@users.noreply.c-seed-892eee98.example>"
    CACHE STRING "The Maintainer field of the Debian package")

install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A native package's changelog, /usr/share/doc/kalmirox/changelog.gz: one entry for
# the project's version, dated by SOURCE_DATE_EPOCH when it is set, else now.
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND ${GZIP_PROGRAM} -9nfk ${PROJECT_BINARY_DIR}/changelog
                   DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalmirox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list a dBASE III table: its structure and every live record")
set(CPACK_PACKAGE_CONTACT ${KALMIROX_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kalmirox_X.Y.Z_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KALMIROX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; CPack puts the summary line before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kalmirox lists a dBASE III table (.DBF): its structure report (file name,
record count, date of the last update, one line per field), then every record
not marked as deleted, one line per field value, memo texts from the .DBT file
included. The output is exact to the byte: on a terminal it is drawn on an
80-column text screen, into a file or pipe it is a byte stream with CR LF line
ends. It never writes to a table or memo file; a table it cannot list ends the
run with a one-line failure report in German (code page 437).")

include(CPack)
