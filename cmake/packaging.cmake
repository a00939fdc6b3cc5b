# How 岚栖录 is installed and packed. On Linux `cmake --install` lays out a
# desktop application (program, menu entry, icons, AppStream metadata, manual
# page, licence) and CPack packs that into a .deb whose dependencies
# dpkg-shlibdeps reads from the program. Only the program proper is installed:
# not its loopback-clock twin, tests or benchmarks.

set(LANQILU_PACKAGE_CONTACT "岚栖录 contributors <lanqilu@example.org>" CACHE STRING
    "Maintainer named in the package")

if(UNIX AND NOT APPLE)
  include(GNUInstallDirs)
  set(assets ${PROJECT_SOURCE_DIR}/assets)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lanqilu)

  install(TARGETS lanqilu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${assets}/lanqilu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${assets}/lanqilu.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 32 48 256)
    install(FILES ${assets}/coin-${size}.png RENAME lanqilu.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${assets}/lanqilu.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME copyright DESTINATION ${doc_dir})

  # Manual pages and changelogs go compressed, without a time stamp inside.
  set(gz_dir ${CMAKE_BINARY_DIR}/packaging)
  set(gz_files)
  foreach(pair "assets/lanqilu.1|lanqilu.1.gz" "cmake/debian-changelog|changelog.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(OUTPUT ${gz_dir}/${target}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
      COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/${source} ${gz_dir}/${target}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
    list(APPEND gz_files ${gz_dir}/${target})
  endforeach()
  add_custom_target(lanqilu_compressed_docs ALL DEPENDS ${gz_files})
  install(FILES ${gz_dir}/lanqilu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${gz_dir}/changelog.gz DESTINATION ${doc_dir})
endif()

set(CPACK_PACKAGE_NAME lanqilu)
set(CPACK_PACKAGE_VENDOR "岚栖录 contributors")
set(CPACK_PACKAGE_CONTACT "${LANQILU_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fill in commemorative coin reservation forms fast (岚栖录)")
set(CPACK_PACKAGE_DESCRIPTION
"岚栖录 (Lanqilu) keeps 25 sets of personal data (name, ID card number, phone
number). One click copies a field to the clipboard, ready to paste into a
reservation form, and greys its button out. It fills one phone number into a
page or into all sets, saves and loads the sets, can stay on top of other
windows, and shows Beijing time read from a web server.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The Windows build packs one zip: lanqilu.exe, which needs nothing beside it,
# a short read-me in Chinese and the licence, in a folder of their own.
if(WIN32)
  install(TARGETS lanqilu RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/windows/readme.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME LICENSE.txt DESTINATION .)
  set(CPACK_PACKAGE_FILE_NAME "lanqilu-${PROJECT_VERSION}-win64")
endif()

# The generator follows the platform; a Windows build packs a zip.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # lanqilu_<version>_amd64.deb
# `cmake --build build --target package` writes the .deb where the package
# test's cpack does, the place the README names.
if(NOT WIN32)
  set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own words (a message box's 确定) in the user's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# Every caption is Chinese; without a CJK font the window shows empty boxes.
# Noto CJK also covers the rarer characters of names (𠮷), which the
# WenQuanYi fonts lack.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
