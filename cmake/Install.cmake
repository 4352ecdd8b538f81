# What `cmake --install` puts in place, and the Debian package CPack makes of
# the same rules. The program lives in lib/corvane beside its typesetting
# engine (it looks for pdf/ next to its own resolved path); bin/corvane is a
# link to it, which is what the desktop entry starts.
include(GNUInstallDirs)
install(TARGETS corvane RUNTIME DESTINATION ${CORVANE_INSTALL_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/pdf/ DESTINATION ${CORVANE_INSTALL_DIR}/pdf USE_SOURCE_PERMISSIONS)
file(CREATE_LINK ../${CORVANE_INSTALL_DIR}/corvane ${CMAKE_BINARY_DIR}/corvane-bin-link SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/corvane-bin-link DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME corvane)
install(FILES assets/desktop/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES assets/desktop/corvane.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES assets/desktop/corvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The two file types' icons, under the names their MIME types give.
install(FILES assets/desktop/application-x-corvane-project.svg assets/desktop/application-x-corvane-workspace.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)

# The changelog is signed by the package's maintainer (CMakeLists.txt); a
# build without one names the project alone, as no package is made of it.
if(DEFINED CORVANE_PACKAGE_MAINTAINER)
  set(CORVANE_CHANGELOG_SIGNATURE "${CORVANE_PACKAGE_MAINTAINER}")
else()
  set(CORVANE_CHANGELOG_SIGNATURE "Corvane maintainers")
endif()

# The manual page and the changelog, compressed as Debian wants them: at the
# highest level, with no name or time in the header, so a rebuild gives the
# same bytes.
set(CORVANE_DOCS ${CMAKE_BINARY_DIR}/docs)
configure_file(assets/debian/changelog.in ${CORVANE_DOCS}/changelog @ONLY)
configure_file(assets/desktop/corvane.1 ${CORVANE_DOCS}/corvane.1 COPYONLY)
add_custom_command(
  OUTPUT ${CORVANE_DOCS}/changelog.gz ${CORVANE_DOCS}/corvane.1.gz
  COMMAND gzip -9nkf ${CORVANE_DOCS}/changelog ${CORVANE_DOCS}/corvane.1
  DEPENDS ${CORVANE_DOCS}/changelog ${CORVANE_DOCS}/corvane.1
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(corvane_docs ALL DEPENDS ${CORVANE_DOCS}/changelog.gz ${CORVANE_DOCS}/corvane.1.gz)
install(FILES ${CORVANE_DOCS}/corvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES assets/debian/copyright ${CORVANE_DOCS}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvane)
install(FILES assets/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME corvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "${CORVANE_CHANGELOG_SIGNATURE}")
# Read by cmake/PackageChecks.cmake when CPack starts: no package without a
# maintainer.
set(CPACK_CORVANE_MAINTAINER "${CORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageChecks.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Commercial management of construction contracts")
set(CPACK_PACKAGE_DESCRIPTION "Bills of quantities, payment applications and certificates, variations,
subcontracts, schedules, registers, cost control, reports and workbooks,
from tender to final account.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries come from what the program links (dpkg-shlibdeps); the PDF
# reports run Debian's Node.js, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program goes in stripped; its symbols go to corvane-dbgsym (a .ddeb
# beside the package), found again by the program's build id.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# CPack writes that package's md5sums with the paths of its staging folder and
# gives it no copyright or changelog; it is made again once CPack is done.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/RepairDebugPackage.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs (>= 18)")
# The assistant keeps its key in a Secret Service; without one it still runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
