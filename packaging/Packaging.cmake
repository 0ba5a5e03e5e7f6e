# Icons, manual pages, completion, AppStream data and the Debian package
# (scripts/package.sh runs cpack on a build configured for /usr).

# Icons: one SVG, rendered to the hicolor sizes when rsvg-convert is there.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/tavrino.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icon_outputs)
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tavrino.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_CURRENT_LIST_DIR}/icons/tavrino.svg
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/icons/tavrino.svg)
    list(APPEND icon_outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(tavrino_icons ALL DEPENDS ${icon_outputs})
else()
  message(STATUS "rsvg-convert not found: only the scalable icon is installed (apt install librsvg2-bin)")
endif()

# Manual pages and the Debian changelog, compressed the way Debian wants them.
find_program(GZIP gzip REQUIRED)
set(gz_outputs)
foreach(src man/tavrino.1 man/tavrino-cli.1 debian/changelog)
  get_filename_component(name ${src} NAME)
  set(gz ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/${src} > ${gz}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${src})
  list(APPEND gz_outputs ${gz})
endforeach()
add_custom_target(tavrino_docs ALL DEPENDS ${gz_outputs})
install(FILES ${CMAKE_BINARY_DIR}/packaging/tavrino.1.gz ${CMAKE_BINARY_DIR}/packaging/tavrino-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrino RENAME changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrino)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/bash-completion/tavrino-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tavrino.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME org.tavrino.Tavrino.metainfo.xml)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrino)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tavrino developers <support@tavrino.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for LED pixel installations")
set(CPACK_PACKAGE_DESCRIPTION
  "Tavrino lays out, wires and programs LED pixel installations driven by\n"
  "stand-alone SD-card controllers: a grid of lamps, the wiring of each\n"
  "controller port, colour effects over scenes and frames, and the files\n"
  "the controllers play from their SD cards.\n"
  "\n"
  "The package holds the editor (tavrino) and a command-line program\n"
  "(tavrino-cli) for scripted project creation, wiring, rendering and export.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FFmpeg's libraries are opened at run time (the device library at the
# first screen capture, the others at the first FFmpeg call), so the
# library scan cannot see them.
set(tavrino_ffmpeg_depends)
foreach(lib avformat avcodec avutil swscale swresample)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_lib${lib}_VERSION}")
  list(APPEND tavrino_ffmpeg_depends "lib${lib}${major}")
endforeach()
string(REGEX MATCH "^[0-9]+" tavrino_avdevice_major "${AVDEVICE_VERSION}")
list(APPEND tavrino_ffmpeg_depends "libavdevice${tavrino_avdevice_major}")
list(JOIN tavrino_ffmpeg_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Captions are Chinese by default.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
