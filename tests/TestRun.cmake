# Read by ctest, after the lists of the tests each program holds (configured into the build folder).
# Each test gets its folder's label, the set-ups it needs and the environment that reaches them; the
# tests that change what others rely on take turns through a lock.

set(servers_env "@RORIZU_TEST_SERVERS_ENV@")
set(fixtures_dir "@RORIZU_FIXTURES_DIR@")

# Locks: a test that takes one runs beside no other test that takes it.
#  session-bus: the player's names on the shared private bus (the single-instance name and the media
#    controls' name), owned by the real player's processes and by the tests that publish the media
#    controls in-process; two owners at once would take each other's name.
#  sink-volume: the shared sound server's default sink volume, set and read back.
#  busy-core: the tests that keep the first core busy with a thread that never sleeps and put the
#    whole process on it; two of them side by side would each see half of what they ask for.
# The tests that kill, stop, restart or reconfigure a sound server, or record one's monitor, do it
# to a server of their own (PrivatePulse.h) and need no lock.
set(locks_session_bus "^(SessionTest|MprisTest|MprisWindow|TickCost)\\.")
set(locks_sink_volume "^(OnExportedServer\\.|MprisTest\\.VolumeIsTheSystemVolume)")
set(locks_busy_core "^(QuickTrackChanges\\.|GstMediaDevice\\.ADemuxerThatGivesUpFailsTheOpenWithItsReasonOnABusyMachine$)")

foreach(folder rules platform stress ui reliability desktop)
  set(env "RORIZU_FIXTURES=${fixtures_dir}")
  set(fixtures "")
  if(NOT folder STREQUAL "rules")
    # The rules run on fakes; every other program meets the real media, sound server and bus.
    list(APPEND env ${servers_env})
    set(fixtures "media;sound-server;session-bus")
  endif()
  foreach(test IN LISTS ${folder}_tests_TESTS)
    set(locks "")
    foreach(lock session_bus sink_volume busy_core)
      if(test MATCHES "${locks_${lock}}")
        string(REPLACE "_" "-" name "${lock}")
        list(APPEND locks ${name})
      endif()
    endforeach()
    # One call per property: a list value passed among others would be split at its semicolons.
    set_tests_properties("${test}" PROPERTIES LABELS ${folder} ENVIRONMENT "${env}")
    if(fixtures)
      set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED "${fixtures}")
    endif()
    if(locks)
      set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    # The stress program's changes take most of a minute: started first, they end with the rest.
    if(folder STREQUAL "stress")
      set_tests_properties("${test}" PROPERTIES COST 1000)
    endif()
  endforeach()
endforeach()
