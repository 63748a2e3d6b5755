# Read by ctest, after the lists of the tests each program holds (configured into the build folder).
# Each test gets its folder's label, the set-ups it needs and the environment that reaches them; the
# tests that change what others rely on take turns through a lock.

set(servers_env "@RORIZU_TEST_SERVERS_ENV@")
set(fixtures_dir "@RORIZU_FIXTURES_DIR@")
set(radio_dir "@RORIZU_TEST_RADIO_DIR@")

# Locks: a test that takes one runs beside no other test that takes it.
#  session-bus: the media controls' name on the shared private bus, published in-process by these
#    tests; two owners at once would take each other's name. (The desktop tests, whose players own
#    the player's names too, each run on a bus and a sound server of their own:
#    scripts/on-own-servers.sh.)
#  sink-volume: the shared sound server's default sink volume, set and read back.
#  busy-core: the tests that keep the first core busy with threads or processes that never sleep
#    and put the whole process on it; two of them side by side would each see half of what they ask
#    for.
#  large-files: the folders of 200 000 files, made, walked and removed, and the playlist of a name
#    of 50 MB: side by side they would each wait on the other's file-system work (the tick's cost
#    test, beside the two folders, once saw its advance not come within its 30 s).
# The tests that kill, stop, restart or reconfigure a sound server, or record one's monitor, do it
# to a server of their own (PrivatePulse.h) and need no lock.
set(locks_session_bus "^(MprisWindow|TickCost)\\.")
set(locks_sink_volume "^OnExportedServer\\.")
set(locks_large_files "^((Drop|SessionTest)\\.AFolderOf200000Files|Drop\\.ClosingThePlayerWhileAFolderIsWalked|TickCost\\.)")
set(locks_busy_core "^(QuickTrackChanges\\.|StallClock\\.|GstMediaDevice\\.ADemuxerThatGivesUpFailsTheOpenWithItsReasonOnABusyMachine$)")
set(heavy "${locks_large_files}")
# The tests of streams from the network meet the radio servers (scripts/radio-up.sh).
set(radio "^Radio[A-Za-z]*\\.")
set(flood "^MprisTest\\.AThousandCallsInARow")

foreach(folder rules platform stress ui reliability desktop)
  # The rules run on fakes; every other program meets the real media, sound server and bus: the
  # shared ones, or (the desktop tests) ones of each test's own, which its launcher starts.
  set(env "RORIZU_FIXTURES=${fixtures_dir}" "RORIZU_RADIO_DIR=${radio_dir}")
  set(fixtures "")
  if(folder STREQUAL "desktop")
    set(fixtures "media")
  elseif(NOT folder STREQUAL "rules")
    list(APPEND env ${servers_env})
    set(fixtures "media;sound-server;session-bus")
  endif()
  foreach(test IN LISTS ${folder}_tests_TESTS)
    set(locks "")
    foreach(lock session_bus sink_volume busy_core large_files)
      if(test MATCHES "${locks_${lock}}")
        string(REPLACE "_" "-" name "${lock}")
        list(APPEND locks ${name})
      endif()
    endforeach()
    # One call per property: a list value passed among others would be split at its semicolons.
    set_tests_properties("${test}" PROPERTIES LABELS ${folder} ENVIRONMENT "${env}")
    # One server for all of them, whose titles they set and which one of them kills: one at a time.
    if(test MATCHES "${radio}")
      list(APPEND fixtures radio-servers)
      list(APPEND locks radio-servers)
    endif()
    if(fixtures)
      set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "${fixtures}")
    endif()
    if(locks)
      set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    # The tests that keep more than one core busy for long count for more than one, so that ctest
    # leaves them room: a folder walk's thread beside the window's, copies of names of tens of
    # megabytes under the sanitizers, the real player's process beside the test's own (and its
    # bus, in the floods of calls).
    if(test MATCHES "${flood}")
      set_tests_properties("${test}" PROPERTIES PROCESSORS 3)
    elseif(test MATCHES "${heavy}" OR folder STREQUAL "desktop")
      set_tests_properties("${test}" PROPERTIES PROCESSORS 2)
    endif()
    # Frames skipped or heard twice across a pause are counted to the millisecond at the sound
    # server's monitor: measured with the machine to themselves, as the long run is.
    if(test MATCHES "^PauseResume\\.")
      set_tests_properties("${test}" PROPERTIES RUN_SERIAL ON)
    endif()
    # The stress program's changes take most of a minute, and the radio tests, one at a time, some
    # minutes in all: started first, they end with the rest.
    if(folder STREQUAL "stress" OR test MATCHES "${radio}")
      set_tests_properties("${test}" PROPERTIES COST 1000)
    endif()
  endforeach()
endforeach()
