# Finishes the Debian package's tree: CPack runs this script (it is listed in
# CPACK_PRE_BUILD_SCRIPTS) after installing into its staging folder and before
# making the package. Debian wants what `cmake --install` has no reason to
# do: the manual pages gzip-compressed, and a copyright file and a changelog
# in usr/share/doc/ondulix/. The copyright file and the changelog are the
# ones beside this script; the package is refused when their latest version
# or their licence is not the project's.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
set(changelog "${CMAKE_CURRENT_LIST_DIR}/changelog")
set(copyright "${CMAKE_CURRENT_LIST_DIR}/copyright")

# The latest entry heads the changelog: "ondulix (VERSION) unstable; ...".
file(STRINGS "${changelog}" latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "${changelog}: the first line is no changelog entry: ${latest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
  message(FATAL_ERROR "${changelog}: the latest entry is version ${CMAKE_MATCH_1}, the package "
                      "${CPACK_PACKAGE_VERSION}; add an entry for ${CPACK_PACKAGE_VERSION}")
endif()

# The licence of "Files: *" in Debian's short name, as SPDX spells it: GPL-3+
# is GPL-3.0-or-later, LGPL-2.1 is LGPL-2.1-only.
file(READ "${copyright}" text)
if(NOT text MATCHES "\nFiles: \\*\n[^\n]*\nLicense: ([^\n]+)\n")
  message(FATAL_ERROR "${copyright}: no \"Files: *\" paragraph with its copyright and licence")
endif()
set(licence "${CMAKE_MATCH_1}")
if(licence MATCHES "^((A|L)?GPL)-([0-9]+)(\\.[0-9]+)?(\\+?)$")
  set(version "${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
  if(NOT CMAKE_MATCH_4)
    string(APPEND version ".0")
  endif()
  if(CMAKE_MATCH_5)
    set(licence "${CMAKE_MATCH_1}-${version}-or-later")
  else()
    set(licence "${CMAKE_MATCH_1}-${version}-only")
  endif()
endif()
if(NOT licence STREQUAL CPACK_ONDULIX_LICENSE)
  message(FATAL_ERROR "${copyright}: the sources are under ${licence}, the project under "
                      "${CPACK_ONDULIX_LICENSE}")
endif()

# gzip -9n: the best compression, and no name or time stamp in the header, so
# the same files always make the same package.
file(GLOB pages "${root}/share/man/man*/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${root}/share/doc" "${doc}" PERMISSIONS ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(COPY "${copyright}" "${changelog}" DESTINATION "${doc}" FILE_PERMISSIONS ${readable})
execute_process(COMMAND gzip -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
