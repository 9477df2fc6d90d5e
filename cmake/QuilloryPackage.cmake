# The Debian package (`make deb`, or `cpack -G DEB` in the build folder): both programs in
# /usr/bin, the desktop entry and icon (installed by src/app/shell), the GNOME Shell extension
# answering /usr/bin/quillory (src/platform/gnome), gzip'd manual pages, and
# /usr/share/doc/quillory with the copyright of what the program carries and a changelog.
# Dependencies on shared libraries are worked out by dpkg-shlibdeps; the rest are named here.
include(GNUInstallDirs)

set(QUILLORY_PACKAGE_MAINTAINER "Quillory maintainers <maintainers@quillory.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(_package_out ${PROJECT_BINARY_DIR}/package-files)
set(_doc ${CMAKE_INSTALL_DATADIR}/doc/quillory)

# The copyright file: Quillory's own stanza and that of the Adwaita symbols, with the symbols'
# holders and licence text taken from Adwaita's own copyright file in resources/symbols.
set(_adwaita ${PROJECT_SOURCE_DIR}/resources/symbols/COPYING.adwaita)
file(READ ${_adwaita} _adwaita_text)
string(FIND "${_adwaita_text}" "\nFiles: *\nCopyright:" _at)
string(SUBSTRING "${_adwaita_text}" ${_at} -1 _rest)
string(FIND "${_rest}" "Copyright:" _from)
string(FIND "${_rest}" "\nLicense:" _to)
math(EXPR _length "${_to} - ${_from}")
string(SUBSTRING "${_rest}" ${_from} ${_length} ADWAITA_COPYRIGHT)
string(FIND "${_adwaita_text}" "\nLicense: CC-BY-SA-3.0-US\n" _at)
string(SUBSTRING "${_adwaita_text}" ${_at} -1 _rest)
string(SUBSTRING "${_rest}" 1 -1 _rest)
string(FIND "${_rest}" "\n\n" _to)
string(SUBSTRING "${_rest}" 0 ${_to} ADWAITA_CC_BY_SA)
if(ADWAITA_COPYRIGHT STREQUAL "" OR ADWAITA_CC_BY_SA STREQUAL "")
  message(FATAL_ERROR "The copyright or licence of the Adwaita symbols is missing from ${_adwaita}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/package/copyright.in ${_package_out}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_adwaita})

# The changelog of a package built from this tree, dated when it was configured
# (SOURCE_DATE_EPOCH, when set, fixes the date).
string(TIMESTAMP QUILLORY_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/resources/package/changelog.in ${_package_out}/changelog @ONLY)

# Compressed as Debian wants them: the most, with no name or time in the gzip header.
find_program(QUILLORY_GZIP gzip REQUIRED)
set(_compressed)
foreach(source resources/man/quillory.1 resources/man/quillory-mcp.1 ${_package_out}/changelog)
  get_filename_component(name ${source} NAME)
  get_filename_component(source ${source} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  add_custom_command(OUTPUT ${_package_out}/${name}.gz
    COMMAND ${QUILLORY_GZIP} -9 -n -c ${source} > ${_package_out}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND _compressed ${_package_out}/${name}.gz)
endforeach()
add_custom_target(quillory_package_files ALL DEPENDS ${_compressed})

install(FILES ${_package_out}/quillory.1.gz ${_package_out}/quillory-mcp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_package_out}/copyright ${_package_out}/changelog.gz DESTINATION ${_doc})

# CPack installs the programs this build folder holds without building anything first (its
# preinstall step would otherwise build every target, tests and benchmarks among them);
# `make deb` builds before it packages.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUILLORY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "private, searchable history of what was on the screen")
set(CPACK_PACKAGE_DESCRIPTION
    "While it records, Quillory takes a screenshot of the display with the active\n"
    "window, reads its text, seals the picture with AES-256-GCM and stores it in a\n"
    "local SQLite library. Its window searches that history by words, day and\n"
    "application. It records X11 sessions and, on Wayland, GNOME (with the Quillory\n"
    "extension for GNOME Shell, which the package installs), KDE Plasma and the\n"
    "wlroots compositors (Sway, Hyprland, labwc, Wayfire).\n"
    "\n"
    "quillory-mcp serves the same history read-only to AI assistants over MCP.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text recognition needs the English language data; the key that seals the pictures lives in
# a Secret Service; applications tell of their password fields over the accessibility bus,
# which at-spi2-core starts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, at-spi2-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | libkf5wallet-bin | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
