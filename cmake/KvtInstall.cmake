# What `cmake --install` puts where. The Debian packages (debian/, tools/package.sh) split it in two.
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
  foreach(page kvt4410.1 kvt4410-cli.1 kvt4410-sim.1)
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
