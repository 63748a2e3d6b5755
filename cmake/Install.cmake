# Install rules and the Debian package: the executable, the desktop entry, the AppStream metadata
# and the hicolor icons, under one application id; the manual page, the licence and the Debian
# copyright and changelog.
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

# Compressed as Debian wants them: gzip -9, without the name and time stamp, so that two builds of
# the same source give the same bytes.
set(RORIZU_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/rorizu-player)
set(RORIZU_GZ_DIR ${PROJECT_BINARY_DIR}/dist-gz)
file(MAKE_DIRECTORY ${RORIZU_GZ_DIR})
foreach(pair "rorizu.1:rorizu.1.gz" "debian/changelog:changelog.gz")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${RORIZU_GZ_DIR}/${target}
                     COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/dist/${source} > ${RORIZU_GZ_DIR}/${target}
                     DEPENDS ${PROJECT_SOURCE_DIR}/dist/${source} VERBATIM)
  list(APPEND RORIZU_GZ_FILES ${RORIZU_GZ_DIR}/${target})
endforeach()
add_custom_target(rorizu_docs ALL DEPENDS ${RORIZU_GZ_FILES})
install(FILES ${RORIZU_GZ_DIR}/rorizu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${RORIZU_GZ_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/dist/debian/copyright
        DESTINATION ${RORIZU_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rorizu-player)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Rorizu Player developers <dev@rorizu.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small skinned media player with a playlist")
# The synopsis is the summary above; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Rorizu Player is one small rounded window with round transport buttons, a
seek bar, a volume slider, time codes and a playlist that plays its entries
one after another, wrapping from the last to the first. It plays MP3, MIDI,
WAV, WMA and WMV files (the sound of videos), FLAC, Ogg Vorbis, Opus, M4A/AAC,
Matroska and WebM audio, AIFF, WavPack and APE, takes files and folders dropped
from the file manager or given on the command line, reads its own playlists
and M3U playlists, and answers the desktop's media keys and media controls
(MPRIS 2). Its interface is in Russian.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The WMA decoder loads libavcodec itself, by the soname of the major version its headers give
# (libavcodec/version_major.h since 59, version.h before): the package of that library.
find_file(RORIZU_AVCODEC_VERSION_HEADER NAMES version_major.h version.h
          HINTS ${AVCODEC_INCLUDEDIR} ${AVCODEC_INCLUDE_DIRS} PATH_SUFFIXES libavcodec NO_CACHE)
if(RORIZU_AVCODEC_VERSION_HEADER)
  file(STRINGS ${RORIZU_AVCODEC_VERSION_HEADER} RORIZU_AVCODEC_MAJOR_LINE
       REGEX "^#define[ \t]+LIBAVCODEC_VERSION_MAJOR[ \t]+[0-9]+")
  string(REGEX REPLACE ".*LIBAVCODEC_VERSION_MAJOR[ \t]+([0-9]+).*" "\\1" RORIZU_AVCODEC_MAJOR
         "${RORIZU_AVCODEC_MAJOR_LINE}")
endif()
if(NOT RORIZU_AVCODEC_MAJOR MATCHES "^[0-9]+$")
  message(FATAL_ERROR "LIBAVCODEC_VERSION_MAJOR not found in libavcodec's headers (${RORIZU_AVCODEC_VERSION_HEADER})")
endif()
# What GStreamer loads at run time is not seen by the library scan: name it, and libavcodec. The
# soundfont for MIDI: the small one Debian ships, or any General MIDI soundfont.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libavcodec${RORIZU_AVCODEC_MAJOR}, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-plugins-bad, gstreamer1.0-libav, gstreamer1.0-alsa, timgm6mb-soundfont | sf2-soundfont-gm, fonts-liberation2 | fonts-dejavu-core, qt6-qpa-plugins, qt6-wayland, qt6-translations-l10n")
# A sound server is what the volume slider sets; without one the player plays through ALSA.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio")
include(CPack)
