# Fails when an include points against the layers: the rules see the standard library and the
# platform's interfaces, and of each other only downwards (playback/ over playlist/: the playlist
# sees nothing of playback/); the platform sees none of the layers above it, nor Qt but for the
# XSPF reader's XML; the windows (ui/) see no start-up code, no GStreamer and no libpulse; the
# desktop's ways in (app/Mpris, app/PendingCommands, app/SessionInstance) see no window: they reach
# the player through its controller.
#   cmake -DSOURCE_DIR=src -P LayerCheck.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(interfaces platform/MediaDevice.h platform/WaveVolume.h platform/CdAudio.h platform/PlayerError.h
               platform/MemoryStatus.h platform/UniqueFd.h platform/AtomicFile.h platform/XspfReader.h platform/CueSheet.h)
set(found "")

function(check_layer folder forbidden)
  set(names ${ARGN})
  if(NOT names)
    set(names *)
  endif()
  set(files "")
  foreach(name ${names})
    file(GLOB_RECURSE some ${SOURCE_DIR}/${folder}/${name}.h ${SOURCE_DIR}/${folder}/${name}.cpp)
    list(APPEND files ${some})
  endforeach()
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
      set(bad FALSE)
      if(header MATCHES "${forbidden}")
        set(bad TRUE)
      endif()
      # The rules may use the platform's interfaces and nothing else of it.
      if(folder MATCHES "^(playback|playlist)$" AND header MATCHES "^platform/" AND NOT header IN_LIST interfaces)
        set(bad TRUE)
      endif()
      # The XSPF reader is the platform's one user of Qt: Core's XML reader, behind a plain header.
      file(RELATIVE_PATH where ${SOURCE_DIR} ${file})
      if(where STREQUAL "platform/XspfReader.cpp" AND header MATCHES "^(QXmlStreamReader|QByteArray|QString)$")
        set(bad FALSE)
      endif()
      if(bad)
        list(APPEND found "${where}: ${header}")
      endif()
    endforeach()
  endforeach()
  set(found "${found}" PARENT_SCOPE)
endfunction()

set(rules_forbidden "^(Q[A-Za-z]*|gst/.*|glib.*|pulse/.*|ui/.*|app/.*)$")
check_layer(playback "${rules_forbidden}")
check_layer(playlist "^(Q[A-Za-z]*|gst/.*|glib.*|pulse/.*|ui/.*|app/.*|playback/.*)$")
check_layer(platform "^(Q[A-Za-z]*|playback/.*|playlist/.*|ui/.*|app/.*)$")
check_layer(ui "^(gst/.*|glib.*|pulse/.*|app/.*)$")
check_layer(app "^ui/.*$" Mpris PendingCommands SessionInstance)

if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "The layers' includes point one way")
