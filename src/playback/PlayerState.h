#pragma once
#include <cstdint>
#include <string>

namespace rorizu {

// The player state every handler reads and writes. Plain data with no dependencies, so the rules
// can see it; the app owns the one instance. Flags hold 0 or 1. All zero or empty at start,
// except ZoomPercent, which the main window's creation sets to 100.
struct PlayerState {
    std::string CurrentTrackPath;  // file-system bytes of the loaded track
    // The title label's caption for the loaded track, made once at its load. The tick shows
    // it every time, and the path may be a playlist line of megabytes.
    std::string CurrentTrackTitle;
    // The title the playlist gives the loaded station; empty for a file, or for a station listed by
    // its address alone, which its stream's own name (icy-name) then names.
    std::string CurrentStationTitle;
    std::int32_t UserPaused = 0;
    std::int32_t ScanBackHeld = 0;
    std::int32_t ScanForwardHeld = 0;
    std::int32_t SeekThumbHeld = 0;
    std::int32_t ResumeAfterSeek = 0;
    std::int32_t ThumbGrabOffset = 0;
    std::int32_t VolumeThumbHeld = 0;
    std::int32_t WindowDragActive = 0;
    std::int32_t DragOffsetX = 0;
    std::int32_t DragOffsetY = 0;
    std::int32_t CdDoorOpen = 0;
    std::int32_t ZoomPercent = 0;
    std::int32_t BaseZoomPercent = 0;
    std::int32_t NaturalWidth = 0;
    std::int32_t NaturalHeight = 0;
    std::int32_t ReorderIndex = 0;
    std::int32_t ReorderStartY = 0;

    // The playlist advance over entries that cannot be opened: set when the advance
    // failed to open its entry, so the next tick moves on; counts such failures in a row so a
    // playlist of nothing but broken entries is tried once round and then left alone.
    std::int32_t AdvanceOpenFailed = 0;
    std::int32_t AdvanceFailuresInARow = 0;

    // How many loads there have been, so that the desktop's media controls can tell a new
    // load of the same file from the track going on.
    std::int32_t LoadCount = 0;
    // The last load failed for want of a sound output, not because of its file. No other
    // entry is tried then; Play tries this one again.
    std::int32_t OutputUnavailable = 0;
    // The window reads the playlist the loaded station's server sent in place of a stream. A Stop, a
    // pause or another load meanwhile clears it: what comes is then put in place but not played.
    std::int32_t AwaitingServedPlaylist = 0;

    // What the last tick left the window showing behind the state: time codes written before the
    // tick itself moved the store (a lone track's rewind at its end), and the title label's left
    // edge, placed before its new caption resized it. The next tick then comes at once, not at the
    // resting pace.
    std::int32_t TimeCodesBehind = 0;
    std::int32_t TitleLabelLeftShown = 0;
};

}  // namespace rorizu
