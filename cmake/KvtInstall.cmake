# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of it.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(KVT_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(TARGETS kvt4410 kvt4410-cli kvt4410-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
  install(FILES ${KVT_DATA_DIR}/kvt4410.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KVT_DATA_DIR}/icons/kvt4410.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # The PNGs are rendered from the SVG by tools/icons.sh and kept in the repository.
  install(DIRECTORY ${KVT_DATA_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
          FILES_MATCHING PATTERN "*.png")

  # Manual pages go in compressed, as Debian keeps them; -n leaves out name and time, so the
  # package comes out the same from the same sources.
  find_program(KVT_GZIP gzip REQUIRED)
  set(pages "")
  foreach(page kvt4410-cli.1 kvt4410-sim.1)
    set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${KVT_GZIP} ${PROJECT_SOURCE_DIR}/man/${page} ${out}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
      COMMENT "Compressing manual page ${page}"
      VERBATIM)
    list(APPEND pages ${out})
  endforeach()
  add_custom_target(kvt_manpages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvt4410)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KVT-4410 bench tool maintainers <kvt4410@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bench configuration and test tool for the KVT-4410 temperature transmitter")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The summary above is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A window (kvt4410), a command-line tool (kvt4410-cli) and a simulated module
(kvt4410-sim) for a two-channel temperature transmitter that answers as a
Modbus RTU slave on a serial line: live readings, the configuration
registers, and every request and reply in hex.")
# Depends come from the programs' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's texts are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei | fonts-noto-cjk")

# A sanitizer build would make the package depend on the sanitizer runtimes: cpack refuses it.
if(KVT_SANITIZE OR KVT_FUZZ_INSTRUMENT)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/KvtRefusePackage.cmake)
  file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
       "message(FATAL_ERROR \"This build has sanitizers on; package a Release build without KVT_SANITIZE (tools/package.sh).\")\n")
endif()

include(CPack)
