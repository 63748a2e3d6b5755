#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PlayerError.h"

namespace rorizu {

// The device's logical mode, numbered as the player's rules compare it (2 is playing).
enum class MediaMode : int {
    NotReady = 0,
    Stopped = 1,
    Playing = 2,
    Recording = 3,
    Seeking = 4,
    Paused = 5,
    Open = 6,
};

// Left, top, width, height of the picture inside the display window.
struct DisplayRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const DisplayRect&, const DisplayRect&) = default;
};

// What a medium's tags say about it; empty where they say nothing.
struct TrackTags {
    std::string title;
    std::string artist;
    std::string album;
    std::uint32_t trackNumber = 0;  // 0: none
    // The picture the medium holds of itself (an album's front cover), as an image file's bytes;
    // shared, since the tags are read on every tick.
    std::shared_ptr<const std::string> picture;

    friend bool operator==(const TrackTags& a, const TrackTags& b)
    {
        const bool samePicture = a.picture == b.picture || (a.picture && b.picture && *a.picture == *b.picture);
        return samePicture && a.title == b.title && a.artist == b.artist && a.album == b.album &&
               a.trackNumber == b.trackNumber;
    }
};

// What a medium played from the network as it comes (a station's stream, which has no length and
// no end of its own), as the last Pump took it in.
struct StreamStatus {
    bool live = false;           // an open stream of no length: a station on air
    std::string station;         // the name the server gives it (icy-name), if any
    std::string title;           // the song on air, as the stream last told it
    int bufferingPercent = 100;  // below 100 while the stream fills its buffer
    bool endedByServer = false;  // the server ended the stream (not a stop of ours)
    bool reconnecting = false;   // the connection dropped while playing: it is being tried again
    // The station's server sent a playlist (PLS, M3U, XSPF), not a stream: the stream's break says
    // so, and the address is to be read for the stations it lists.
    bool servedPlaylist = false;
};

// The window a device is told to show its picture in. The player never shows it, so no device
// draws into it: it is named, as the loading rule names it, and nothing more.
class DisplayTarget {
public:
    virtual ~DisplayTarget() = default;
};

// The player's one media device. Every time is in whole milliseconds.
//
// What the medium did by itself (played to its end, went on into the queued file, broke) is learnt
// only in Pump(): the reads (Mode(), Position(), TakeWentOn(), TakeLastError(), FileName(),
// Length(), GetDisplayRect(), Tags()) give the device as the last Pump or command left it, in any
// order, as often as asked; only Position() follows the clock meanwhile. The commands learn what
// they need themselves.
//
// Mode(), Position() and IsOpen() never throw. Play, Stop, Pause, SetPosition and Length throw
// EMCIDeviceError(kNoDeviceOpen) while no device is open. Open throws EMCIDeviceError with the
// reason when the file cannot be opened, and leaves the device closed; the error's kind is Output
// when it was the sound output that could not be opened.
class MediaDevice {
public:
    virtual ~MediaDevice() = default;

    // Takes in what the medium has reported since the last Pump: the reads then show it. Run once
    // at the start of each tick, before anything reads the device; nothing without an open medium.
    virtual void Pump() = 0;

    virtual const std::string& FileName() const = 0;
    virtual void SetFileName(std::string path) = 0;
    // Set before Open, which attaches it when the medium has a picture. nullptr detaches.
    virtual void SetDisplay(DisplayTarget* display) = 0;

    // Closes an open device, then opens FileName() and waits until it is ready. A device may open a
    // stream from the network without waiting for its server: it then reads as open (a live stream,
    // buffering), and a connection that fails is a break, told by TakeLastError after a Pump.
    virtual void Open() = 0;
    // Closes an open device and waits; nothing when none is open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Starts playing and returns at once; at position = length it first rewinds (auto-rewind).
    virtual void Play() = 0;
    // Stops and waits.
    virtual void Stop() = 0;
    // Toggle: Playing pauses, Paused resumes (plays if resuming fails), other modes nothing.
    virtual void Pause() = 0;

    // 0 with no device open.
    virtual std::int32_t Position() = 0;
    // A seek that waits and leaves the device stopped.
    virtual void SetPosition(std::int32_t ms) = 0;
    // Fixed when Open completes; stable until Close.
    virtual std::int32_t Length() = 0;
    // NotReady with no device open.
    virtual MediaMode Mode() = 0;

    // Reads the picture's rectangle: (0, 0, natural width, natural height) after Open.
    // Leaves `rect` unchanged when no medium with a picture is open.
    virtual void GetDisplayRect(DisplayRect& rect) = 0;
    // Places the picture; width and height both 0 mean the natural size. Nothing without a picture.
    virtual void SetDisplayRect(const DisplayRect& rect) = 0;

    // An error that stopped playback on its own (a file that breaks mid-way, a sound server that
    // went away), handed out once; none when there is none. The device is then stopped.
    [[nodiscard]] virtual std::optional<std::string> TakeLastError() = 0;

    // The open medium's tags, read when Open completed; empty with no device open.
    virtual TrackTags Tags() const { return {}; }
    // The open stream from the network; not live for a file or with nothing open.
    virtual StreamStatus Stream() const { return {}; }

    // Gapless advance. `path` is the file to go on into when the open medium plays to its end while
    // playing: the device then goes straight on into it, without a gap and without stopping, and
    // from that moment reads as if it had been opened on `path` and played: FileName() is `path`,
    // Length() its length, GetDisplayRect() its picture, Position() counts from 0 in it and Mode()
    // is Playing. TakeWentOn() says when that happened.
    //
    // What is queued is dropped by an empty path or another path, and by Open, Close, Stop, Pause
    // and SetPosition: once dropped, the device never goes on into it (the medium then ends as
    // usual). A file that cannot be opened is not gone into either: it is dropped and the medium
    // ends as usual, so its error comes from the Open that follows. The device may also not go on
    // when it read the medium to its end before the path was queued (a file shorter than about a
    // second, a seek into its last second, or another path queued in place of one already being
    // read ahead).
    // Between the last sound of the medium and the Pump that takes in the news of the next file, the
    // device may for a moment read Playing with Position() at Length() and the path still queued:
    // that is not yet the end, since it goes on or stops next.
    // A device without gapless playback queues nothing, and every medium ends as usual.
    virtual void QueueNext(const std::string& path) { (void)path; }
    // What is queued and neither dropped nor gone into yet; empty when nothing is.
    virtual std::string QueuedNext() { return {}; }
    // The path the device went on into since the last call, handed out once; empty when none.
    virtual std::string TakeWentOn() { return {}; }

    // Called, from any thread, when the medium has played to its end or the device has gone on into
    // the queued file: the news is still taken in by Pump() and read through Mode(), Position() and
    // TakeWentOn(), on the caller's thread; this only says that now is a good time to look. An empty function detaches;
    // once this returns, the old one is not called.
    virtual void SetNewsCallback(std::function<void()> callback) { (void)callback; }

    // Called again and again on the caller's thread while a call waits for something that can take
    // a while (a file opening on a busy machine, a sound server asked whether it answers): the
    // caller may keep its window answering meanwhile, but must not call the device from it. An
    // empty function detaches.
    virtual void SetWaitingCallback(std::function<void()> callback) { (void)callback; }
};

}  // namespace rorizu
