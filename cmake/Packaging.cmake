# `cpack` builds a Debian package of what `cmake --install` installs, under
# /usr. Its library dependencies are worked out by dpkg-shlibdeps from the
# programs themselves, so they name the Debian packages the build linked.

set(TARNWHEEL_PACKAGE_MAINTAINER "Tarnwheel maintainers <maintainers@tarnwheel.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwheel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop encryption utility with a plain-text editor")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNWHEEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tarnwheel encrypts files in place under a password or a key file, turns
text into armoured ciphertext blocks and back, seals text with a message
authentication code, overwrites and deletes files, and edits plain text.
.
The package holds the Qt desktop program tarnwheel and the command-line
program tarnwheel-cli, which read and write the same formats.")

include(CPack)
