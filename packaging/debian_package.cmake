# The Debian package: cpack -G DEB in a build folder writes parleybox_<version>_<arch>.deb, with
# its dependencies computed from the binary by dpkg-shlibdeps. scripts/build-deb builds it with
# Debian's own compiler flags and checks it with lintian.
set(PARLEYBOX_PACKAGE_MAINTAINER "ParleyBox maintainers <maintainers@parleybox.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parleybox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sysop pager and chat door for bulletin-board systems")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PARLEYBOX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The ALSA back end loads libasound when a tune first plays on the sound card, so no linked
# library names it.
if(PARLEYBOX_ALSA AND ASOUND_INCLUDE)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libasound2)
endif()
if(PARLEYBOX_LINK_STATIC)
  message(STATUS "The Debian package of a static door lists no dependencies; scripts/build-deb "
                 "builds it linked dynamically")
endif()
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ParleyBox is a door that a BBS starts for one caller. It reads the drop
file of any of eight BBS packages and shows every screen both on the
sysop's local screen and on the caller's terminal, in ANSI colour or as
plain text. The caller can page the sysop: a tune plays while a progress
bar fills, the sysop answers with F10, and the two chat in a split screen
or line by line.
.
The caller may be on a serial line, on standard input and output, or on a
socket. The sysop can watch and answer a door from any terminal, be told
of pages by a program of their own, and read back who paged from the
door's log.")
# Debian's layout of the documentation: the manual page and the changelog compressed, the
# copyright file beside the README. Done in the staging folder, so that a plain cmake --install
# keeps the manual page as it is.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_staging.cmake)
set(CPACK_PARLEYBOX_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_PARLEYBOX_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PARLEYBOX_MAN_DIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_PARLEYBOX_MAINTAINER ${PARLEYBOX_PACKAGE_MAINTAINER})
include(CPack)
