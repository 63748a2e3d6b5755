#include "platform/CueTrackDevice.h"

#include <algorithm>
#include <utility>

#include "platform/CueSheet.h"

namespace rorizu {

namespace {

// How far ahead of a track's end the alarm is set: more than a tick stays away while playing.
constexpr std::chrono::milliseconds kAlarmAhead{1000};
// How much sooner than its last sample a track that ends inside its file is stopped. The stop is
// heard late: the sound server finishes the block it was mixing (10 ms on the test's null sink),
// and the stop takes its way through the pipeline's thread; stopped at the last sample, 10 to
// 12.7 ms of the next track were heard. The same stop made this much sooner still comes after the
// track's last sample.
constexpr std::int32_t kStopSoonerMs = 4;

}  // namespace

CueTrackDevice::CueTrackDevice(std::unique_ptr<MediaDevice> inner) : inner_(std::move(inner)) {}

std::optional<CueTrackDevice::Range> CueTrackDevice::RangeOf(const std::string& path)
{
    const auto ref = ParseCueTrackPath(path);
    if (!ref) return std::nullopt;
    CueTrackInfo info = FindCueTrack(*ref);
    Range range;
    range.file = info.track.file;
    range.startMs = info.track.startMs;
    range.endMs = info.track.endMs;
    range.tags.title = info.track.title;
    range.tags.artist = info.track.performer.empty() ? info.discPerformer : info.track.performer;
    range.tags.album = info.album;
    range.tags.trackNumber = info.track.number;
    return range;
}

void CueTrackDevice::SetFileName(std::string path)
{
    // The track gone into keeps its name: taking it over sets the same one again.
    if (path == fileName_) return;
    fileName_ = std::move(path);
    inner_->SetFileName(fileName_);
}

void CueTrackDevice::TakeRange(std::optional<Range> range)
{
    range_ = std::move(range);
    atEnd_ = false;
    if (range_) lengthMs_ = (range_->endMs ? *range_->endMs : inner_->Length()) - range_->startMs;
}

void CueTrackDevice::DropQueued()
{
    queued_.clear();
    queuedRange_.reset();
    queuedInFile_ = false;
}

void CueTrackDevice::SetNewsCallback(std::function<void()> callback)
{
    news_.Set(callback);
    inner_->SetNewsCallback(std::move(callback));
}

std::int32_t CueTrackDevice::EndMs() const
{
    // Gone into, the next track of the file is the same sound going on: no stop, no lag.
    return queuedInFile_ ? *range_->endMs : *range_->endMs - kStopSoonerMs;
}

void CueTrackDevice::WatchTheEnd()
{
    if (!range_ || !range_->endMs || atEnd_ || inner_->Mode() != MediaMode::Playing) {
        alarm_.Clear();
        return;
    }
    // The position is what is heard, and runs with the clock: due when the track's last sample is
    // (sooner by the stop's own lag, when the track stops there).
    const std::int32_t left = std::max(EndMs() - inner_->Position(), 0);
    // Set from every tick's reading, in whole milliseconds, the end comes a few milliseconds sooner
    // on about every other tick, each a wakeup of the alarm's thread; farther off than the ticks
    // ever stay away while playing, the next ticks look again.
    if (left > kAlarmAhead.count()) {
        alarm_.Clear();
        return;
    }
    alarm_.Set(TrackEndAlarm::Clock::now() + std::chrono::milliseconds(left + 1));
}

void CueTrackDevice::Open()
{
    DropQueued();
    wentOn_.clear();
    range_.reset();
    atEnd_ = false;
    std::optional<Range> range;
    try {
        range = RangeOf(fileName_);
    } catch (const ECueSheetError& error) {
        inner_->Close();
        throw EMCIDeviceError(error.what());
    }
    if (!range) {
        inner_->SetFileName(fileName_);
        inner_->Open();
        return;
    }
    inner_->SetFileName(range->file);
    inner_->Open();
    const std::int32_t fileLength = inner_->Length();
    if (range->startMs >= fileLength || (range->endMs && *range->endMs > fileLength)) {
        inner_->Close();
        throw EMCIDeviceError("The sheet's track " + std::to_string(range->tags.trackNumber) +
                              " lies past the end of its file.");
    }
    TakeRange(std::move(range));
    inner_->SetPosition(range_->startMs);
}

void CueTrackDevice::Close()
{
    alarm_.Clear();
    DropQueued();
    range_.reset();
    atEnd_ = false;
    inner_->Close();
}

void CueTrackDevice::Pump()
{
    inner_->Pump();
    if (std::string went = inner_->TakeWentOn(); !went.empty()) {
        // The device below went on into the next file: the queued track or plain file.
        fileName_ = queued_;
        wentOn_ = queued_;
        auto range = std::move(queuedRange_);
        DropQueued();
        TakeRange(std::move(range));
    }
    if (range_ && range_->endMs && !atEnd_ && inner_->Mode() == MediaMode::Playing && inner_->Position() >= EndMs()) {
        if (queuedInFile_) {
            // The next track is the sound that goes on: it is now the one playing.
            fileName_ = queued_;
            wentOn_ = queued_;
            auto range = std::move(queuedRange_);
            DropQueued();
            TakeRange(std::move(range));
        } else {
            // The rest of the file is other tracks: this one ends here.
            inner_->Stop();
            atEnd_ = true;
        }
    }
    WatchTheEnd();
}

void CueTrackDevice::Play()
{
    if (range_) {
        // At its end a track rewinds to its own start, not to its file's.
        if (Position() >= lengthMs_) SetPosition(0);
        atEnd_ = false;
    }
    inner_->Play();
    WatchTheEnd();
}

void CueTrackDevice::Stop()
{
    alarm_.Clear();
    DropQueued();
    inner_->Stop();
}

void CueTrackDevice::Pause()
{
    if (atEnd_) return;
    DropQueued();
    inner_->Pause();
    WatchTheEnd();
}

std::int32_t CueTrackDevice::Position()
{
    if (!range_) return inner_->Position();
    if (atEnd_) return lengthMs_;
    return std::clamp(inner_->Position() - range_->startMs, 0, lengthMs_);
}

void CueTrackDevice::SetPosition(std::int32_t ms)
{
    if (!range_) {
        inner_->SetPosition(ms);
        return;
    }
    DropQueued();
    atEnd_ = false;
    inner_->SetPosition(range_->startMs + std::clamp(ms, 0, lengthMs_));
}

std::int32_t CueTrackDevice::Length()
{
    const std::int32_t length = inner_->Length();
    return range_ ? lengthMs_ : length;
}

MediaMode CueTrackDevice::Mode()
{
    const MediaMode mode = inner_->Mode();
    return atEnd_ && mode != MediaMode::NotReady ? MediaMode::Stopped : mode;
}

TrackTags CueTrackDevice::Tags() const
{
    if (!range_ || !inner_->IsOpen()) return inner_->Tags();
    // The sheet names the track; the album's file holds its cover.
    TrackTags tags = range_->tags;
    if (!tags.picture) tags.picture = inner_->Tags().picture;
    return tags;
}

void CueTrackDevice::QueueNext(const std::string& path)
{
    DropQueued();
    if (path.empty() || !inner_->IsOpen()) {
        inner_->QueueNext({});
        return;
    }
    std::optional<Range> next;
    try {
        next = RangeOf(path);
    } catch (const ECueSheetError&) {
        // A track that cannot be found is not gone into: its error comes from the open that follows.
        inner_->QueueNext({});
        return;
    }
    queued_ = path;
    if (range_ && range_->endMs) {
        // Ending before its file does, the track is followed either by the next one in the file, or
        // by a stop where it ends.
        inner_->QueueNext({});
        if (next && next->file == range_->file && next->startMs == *range_->endMs) {
            queuedRange_ = std::move(next);
            queuedInFile_ = true;
        } else {
            queued_.clear();
        }
        return;
    }
    if (next && next->startMs != 0) {
        // Gone into, the device below would play it from its file's start.
        queued_.clear();
        inner_->QueueNext({});
        return;
    }
    inner_->QueueNext(next ? next->file : path);
    queuedRange_ = std::move(next);
}

std::string CueTrackDevice::QueuedNext()
{
    if (queued_.empty()) return {};
    if (!queuedInFile_ && inner_->QueuedNext().empty()) DropQueued();
    return queued_;
}

std::string CueTrackDevice::TakeWentOn()
{
    return std::exchange(wentOn_, std::string());
}

}  // namespace rorizu
