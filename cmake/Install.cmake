# Installation (GNU directories under CMAKE_INSTALL_PREFIX) and the Debian package (CPack).
# The programs find each other beside themselves, so any prefix works.
include(GNUInstallDirs)

install(TARGETS CWXTools CWXToolsShortCut cwxdevice RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET cwxscreen)
  install(TARGETS cwxscreen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(page ${cwx_manual_pages})
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/cwxdevice.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME cwxdevice)
# CWXTools completes through the same file, loaded on demand under its own name too.
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/cwxdevice.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME CWXTools)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/calmwise.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/calmwise.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/calmwise)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/calmwise)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME calmwise)

# The package's change log, as Debian keeps one in every package.
string(TIMESTAMP cwx_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
     "calmwise (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- Calmwise developers <maintainers@calmwise.invalid>  ${cwx_changelog_date}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nf -k ${CMAKE_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calmwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Calmwise developers <maintainers@calmwise.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mode manager for a phone, with a simulated phone to run it")
set(CPACK_PACKAGE_DESCRIPTION "Calmwise switches a phone between modes: named sets of device settings\n(volumes, ring tone, notifications, Bluetooth, radio, backlight, power)\napplied by hand or automatically on time rules and calendar appointments.\nThis package holds the mode manager, a simulated phone that runs it on\nLinux, the device tool cwxdevice and the screen viewer cwxscreen.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The screen's text is drawn in DejaVu Sans Condensed, read from the system's fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-extra")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://calmwise.invalid/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
