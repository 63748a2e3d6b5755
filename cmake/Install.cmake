# Install rules and the Debian package: the executable, the desktop entry, the AppStream metadata
# and the hicolor icons, under one application id.
include(GNUInstallDirs)

install(TARGETS rorizu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/io.github.rorizu.Player.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/io.github.rorizu.Player.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/hicolor/${size}x${size}/apps/rorizu-player.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rorizu-player)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Rorizu Player developers <dev@rorizu.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Small skinned media player with a playlist")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What GStreamer loads at run time is not seen by the library scan: name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-plugins-bad, gstreamer1.0-libav, gstreamer1.0-alsa, timgm6mb-soundfont | fluid-soundfont-gm, fonts-liberation2 | fonts-dejavu-core, qt6-qpa-plugins")
include(CPack)
