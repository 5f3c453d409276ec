# Run by CPack after it has installed the files into its staging folder, before it builds the
# package: gives the Debian package the documentation layout that Debian's policy asks for (the
# manual page compressed, a changelog and a copyright file).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/${CPACK_PARLEYBOX_DOC_DIR}")
set(man "${root}/${CPACK_PARLEYBOX_MAN_DIR}/man1/parleybox.1")

find_program(GZIP gzip REQUIRED)
# -n leaves the name and time out, so the same sources give the same package.
function(compress file)
  execute_process(COMMAND ${GZIP} -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
endfunction()

compress("${man}")
# The web console's page is a link to the door's, which is now compressed.
file(REMOVE "${root}/${CPACK_PARLEYBOX_MAN_DIR}/man1/parleybox-web.1")
file(CREATE_LINK parleybox.1.gz "${root}/${CPACK_PARLEYBOX_MAN_DIR}/man1/parleybox-web.1.gz" SYMBOLIC)

# The version has no Debian revision, so this is a native package: its changelog is changelog.gz.
# SOURCE_DATE_EPOCH, when set, fixes the date.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
     "parleybox (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Version ${CPACK_PACKAGE_VERSION}; see /usr/share/doc/parleybox/README.md.\n\n"
     " -- ${CPACK_PARLEYBOX_MAINTAINER}  ${date}\n")
compress("${doc}/changelog")

file(COPY "${CPACK_PARLEYBOX_PACKAGING_DIR}/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
