# `cpack -G DEB` in the build folder: folio_<version>_<arch>.deb, with the
# libraries it needs found by dpkg-shlibdeps. The version is the project's.
set(FOLIO_PACKAGE_MAINTAINER "The Folio developers <folio@example.org>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folio)
set(CPACK_PACKAGE_VENDOR "The Folio developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for books of illustrated pages")
set(CPACK_PACKAGE_DESCRIPTION
    "Folio shows books of illustrated pages: 640 x 480 pictures in 256 colours,
each with its own palette, text in two colours over them, and up to nine
hotspots per page that lead to other pages. The viewer runs as the PC program
it was designed to be, on a small virtual PC of its own, in a window or
headless with an input script.
.
folio-pack makes books from PNG pictures and a TOML manifest, and checks
and draws them. A sample book comes with the package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${FOLIO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# folio-pack build takes its default font from console-setup-linux.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux")

# The copyright file and changelog Debian wants in /usr/share/doc/folio.
string(TIMESTAMP FOLIO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog >
          ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_target(folio-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
