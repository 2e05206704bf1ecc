# Installs Launchwright the way a desktop program is installed (menu entry,
# hicolor icons, AppStream metainfo, manual pages, the command line's bash
# completion, copyright and changelog) and describes the Debian package that
# `cpack -G DEB` builds from that install.
# Every destination comes from GNUInstallDirs, so `cmake --install` with any
# prefix and the package (prefix /usr) lay the files out alike.

# An engine-only build has no program to install.
if(LAUNCHWRIGHT_ENGINE_ONLY)
  return()
endif()

set(launchwright_packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(launchwright_packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(launchwright_maintainer "Corvanta <launchwright@corvanta.example>")

install(FILES ${launchwright_packaging_src}/${LAUNCHWRIGHT_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${launchwright_packaging_src}/${LAUNCHWRIGHT_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${launchwright_packaging_src}/${LAUNCHWRIGHT_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The 128x128 bitmap is rendered from the SVG, so there is one drawing to keep
# up to date. Without rsvg-convert the scalable icon alone is installed, which
# every current desktop can use.
find_program(LAUNCHWRIGHT_RSVG_CONVERT rsvg-convert)
set(launchwright_packaging_outputs)
if(LAUNCHWRIGHT_RSVG_CONVERT)
  set(launchwright_icon_png ${launchwright_packaging_out}/128x128/${LAUNCHWRIGHT_APP_ID}.png)
  add_custom_command(OUTPUT ${launchwright_icon_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${launchwright_packaging_out}/128x128
    COMMAND ${LAUNCHWRIGHT_RSVG_CONVERT} --width=128 --height=128 --output=${launchwright_icon_png}
            ${launchwright_packaging_src}/${LAUNCHWRIGHT_APP_ID}.svg
    DEPENDS ${launchwright_packaging_src}/${LAUNCHWRIGHT_APP_ID}.svg
    COMMENT "Rendering the 128x128 application icon"
    VERBATIM)
  list(APPEND launchwright_packaging_outputs ${launchwright_icon_png})
  install(FILES ${launchwright_icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
else()
  message(WARNING "rsvg-convert not found (package librsvg2-bin): "
                  "the 128x128 PNG icon is left out of the installation and the package")
endif()

# Debian wants the manual page and changelog compressed with gzip -9 and
# without a name or time stamp (-n), so that rebuilding gives the same bytes.
function(launchwright_gzip source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
    COMMAND gzip -n -9 -f ${folder}/${name}
    DEPENDS ${source}
    VERBATIM)
endfunction()

foreach(page launchwright launchwright-cli)
  configure_file(${launchwright_packaging_src}/${page}.1.in
    ${launchwright_packaging_out}/man/${page}.1 @ONLY)
  launchwright_gzip(${launchwright_packaging_out}/man/${page}.1
    ${launchwright_packaging_out}/${page}.1.gz)
  list(APPEND launchwright_packaging_outputs ${launchwright_packaging_out}/${page}.1.gz)
  install(FILES ${launchwright_packaging_out}/${page}.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The translated pages, for a session in that language (man/LANGUAGE): a
# page's translation sits beside the English one as PAGE.LANGUAGE.1.in, so a
# new language needs only its files here.
foreach(page launchwright launchwright-cli)
  file(GLOB translated_pages RELATIVE ${launchwright_packaging_src} ${launchwright_packaging_src}/${page}.*.1.in)
  foreach(translated IN LISTS translated_pages)
    string(REGEX REPLACE "^${page}\\.([a-zA-Z_]+)\\.1\\.in$" "\\1" language ${translated})
    configure_file(${launchwright_packaging_src}/${translated}
      ${launchwright_packaging_out}/man/${language}/${page}.1 @ONLY)
    file(MAKE_DIRECTORY ${launchwright_packaging_out}/${language})
    launchwright_gzip(${launchwright_packaging_out}/man/${language}/${page}.1
      ${launchwright_packaging_out}/${language}/${page}.1.gz)
    list(APPEND launchwright_packaging_outputs ${launchwright_packaging_out}/${language}/${page}.1.gz)
    install(FILES ${launchwright_packaging_out}/${language}/${page}.1.gz
      DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man1)
  endforeach()
endforeach()
launchwright_gzip(${launchwright_packaging_src}/changelog
  ${launchwright_packaging_out}/changelog.gz)
list(APPEND launchwright_packaging_outputs ${launchwright_packaging_out}/changelog.gz)
add_custom_target(launchwright_packaging_files ALL DEPENDS ${launchwright_packaging_outputs})
# Everything the install rules copy, as one target: scripts/run and
# scripts/package build it, so `cmake --install` finds every file in place
# without the tests and benchmarks having been built.
add_custom_target(launchwright_installable)
add_dependencies(launchwright_installable launchwright launchwright-cli launchwright_packaging_files)

install(FILES ${launchwright_packaging_src}/copyright ${launchwright_packaging_out}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# bash-completion loads a command's completion on first use from this folder,
# by the command's name.
install(FILES ${launchwright_packaging_src}/launchwright-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME launchwright-cli)

# The Debian package. Its dependencies are read from the binary by
# dpkg-shlibdeps, so they follow whatever Qt the build was linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME launchwright)
set(CPACK_PACKAGE_VENDOR Corvanta)
# No Homepage field: the project has no public page yet, and a link that
# cannot resolve is worse than none.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "deploy a program and add it to the application menu")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${launchwright_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program runs desktop-file-validate and update-desktop-database when they
# are installed and skips those steps otherwise. libsquashfs comes in through
# the shared-library dependencies when the build reads AppImages. Qt's own
# texts (--help's headings, standard dialogs) follow the user's language only
# with Qt's translations installed. qt6-wayland lets the window run natively
# in a Wayland session rather than through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Launchwright turns a standalone program (a compiled executable or an
executable script, plus its icon) into an installed application that
appears in the desktop's application menu for the current user.

In one window the user names the application, picks the executable, the
icon, a parent folder, menu categories and keywords, and adds any support
folders. One button then creates a deployment folder named after the
application, copies everything into it, repairs the execute permission,
writes a desktop launcher to ~/.local/share/applications, validates it
with desktop-file-validate, refreshes the menu database and can start
the deployed program once as a check.

launchwright-cli does the same from a terminal or a script, without a
display.]=])

include(CPack)
