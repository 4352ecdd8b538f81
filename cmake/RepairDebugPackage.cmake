# Run by CPack once its packages are made (CPACK_POST_BUILD_SCRIPTS). CPack
# writes the debug symbols package's md5sums with the paths of its staging
# folder, so dpkg --verify never checks the symbols, and gives the package no
# copyright or changelog. This makes the package again from its contents, as
# Debian's own debug packages are: the md5sums worked out afresh, the
# symbols readable by all but executable by none, and its documentation
# folder a link to the one of the package it belongs to (the copyright and
# changelog of that package, on which it depends at the same version; lintian
# refuses other files in a debug package), with that package as its source.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/debug-package")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${root}" RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "The debug symbols package ${package} could not be read: ${why}")
  endif()
  execute_process(COMMAND ${DPKG_DEB} --field "${package}" Package OUTPUT_VARIABLE name
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK "${CPACK_PACKAGE_NAME}" "${root}/usr/share/doc/${name}" SYMBOLIC)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    if(IS_SYMLINK "${root}/${f}")
      continue()
    endif()
    file(CHMOD "${root}/${f}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(MD5 "${root}/${f}" sum)
    string(APPEND sums "${sum}  ${f}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")
  file(READ "${root}/DEBIAN/control" control)
  string(REGEX REPLACE "\nPackage: " "\nSource: ${CPACK_PACKAGE_NAME}\nPackage: " control "\n${control}")
  string(SUBSTRING "${control}" 1 -1 control)
  file(WRITE "${root}/DEBIAN/control" "${control}")

  execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build "${root}" "${package}"
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "The debug symbols package ${package} could not be made again: ${why}")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
