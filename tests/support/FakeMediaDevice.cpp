#include "FakeMediaDevice.h"

#include <algorithm>

namespace rorizu::test {

void FakeMediaDevice::RequireOpen() const
{
    if (!open_) throw EMCIDeviceError(kNoDeviceOpen);
}

void FakeMediaDevice::Advance(std::int32_t ms)
{
    if (!open_ || mode_ != MediaMode::Playing) return;
    if (endReached_) {
        beyondTheEnd_ += ms;
        return;
    }
    const std::int32_t beyond = position_ + ms - medium_.length;
    position_ = std::min(medium_.length, position_ + ms);
    if (position_ < medium_.length) return;
    if (waitsAtTheJoin && !queued_.empty()) return;
    endReached_ = true;
    beyondTheEnd_ = beyond;
}

void FakeMediaDevice::Pump()
{
    const bool atTheJoin =
        open_ && !endReached_ && mode_ == MediaMode::Playing && position_ >= medium_.length && !queued_.empty();
    if (atTheJoin && joinPumpsBeforeNews >= 0 && joinPumpsBeforeNews-- == 0) {
        endReached_ = true;
        beyondTheEnd_ = 0;
    }
    TakeInNews();
}

void FakeMediaDevice::TakeInNews()
{
    if (!brokeWith_.empty()) {
        if (open_ && mode_ == MediaMode::Playing) mode_ = MediaMode::Stopped;
        lastError_ = std::exchange(brokeWith_, {});
    }
    if (std::exchange(endReached_, false) && open_ && mode_ == MediaMode::Playing) GoOnIntoTheQueued(beyondTheEnd_);
}

void FakeMediaDevice::GoOnIntoTheQueued(std::int32_t beyond)
{
    // The queue is emptied even when going on fails.
    auto next = media_.find(std::exchange(queued_, {}));
    // Without an output nothing goes on: the track ends, and the advance's open tells why.
    if (next == media_.end() || !outputAvailable) {
        mode_ = MediaMode::Stopped;
        return;
    }
    // Gone on into the queued file as if it had been opened and played, the time left over with it.
    fileName_ = next->first;
    medium_ = next->second;
    position_ = std::min(beyond, medium_.length);
    applied_ = {};
    wentOn_ = fileName_;
    // Time left over that covers the whole next medium ends it at once; it does not run into a
    // third.
    if (position_ >= medium_.length) mode_ = MediaMode::Stopped;
}

void FakeMediaDevice::Open()
{
    calls.push_back("Open");
    endReached_ = false;
    queued_.clear();
    wentOn_.clear();
    open_ = false;
    mode_ = MediaMode::NotReady;
    if (!outputAvailable) throw EMCIDeviceError("No sound output", DeviceErrorKind::Output);
    if (whileOpening) {
        const std::size_t before = calls.size();
        while (whileOpening()) {
            if (waiting_) waiting_();
        }
        for (std::size_t i = before; i < calls.size(); ++i) calls[i] += " inside Open";
    }
    auto it = media_.find(fileName_);
    if (it == media_.end()) throw EMCIDeviceError("Resource not found for reading: " + fileName_);
    medium_ = it->second;
    open_ = true;
    mode_ = MediaMode::Stopped;
    position_ = 0;
    applied_ = {};
}

void FakeMediaDevice::Close()
{
    calls.push_back("Close");
    endReached_ = false;
    queued_.clear();
    wentOn_.clear();
    open_ = false;
    mode_ = MediaMode::NotReady;
    position_ = 0;
}

void FakeMediaDevice::Play()
{
    calls.push_back("Play");
    RequireOpen();
    TakeInNews();
    if (position_ >= medium_.length) position_ = 0;
    mode_ = MediaMode::Playing;
    if (medium_.length == 0) mode_ = MediaMode::Stopped;
}

void FakeMediaDevice::Stop()
{
    calls.push_back("Stop");
    RequireOpen();
    TakeInNews();
    queued_.clear();
    mode_ = MediaMode::Stopped;
}

void FakeMediaDevice::Pause()
{
    calls.push_back("Pause");
    RequireOpen();
    TakeInNews();
    queued_.clear();
    if (mode_ == MediaMode::Playing) {
        mode_ = MediaMode::Paused;
    } else if (mode_ == MediaMode::Paused) {
        mode_ = position_ >= medium_.length ? MediaMode::Stopped : MediaMode::Playing;
    }
}

void FakeMediaDevice::SetPosition(std::int32_t ms)
{
    calls.push_back("SetPosition " + std::to_string(ms));
    RequireOpen();
    TakeInNews();
    queued_.clear();
    position_ = std::clamp(ms, 0, medium_.length);
    mode_ = MediaMode::Stopped;
}

std::int32_t FakeMediaDevice::Length()
{
    RequireOpen();
    return medium_.length;
}

void FakeMediaDevice::GetDisplayRect(DisplayRect& rect)
{
    // Without a picture the caller's rectangle stays as it was.
    if (!open_ || medium_.width == 0 || medium_.height == 0) return;
    rect = {0, 0, medium_.width, medium_.height};
}

void FakeMediaDevice::SetDisplayRect(const DisplayRect& rect)
{
    if (!open_ || medium_.width == 0 || medium_.height == 0) return;
    calls.push_back("SetDisplayRect " + std::to_string(rect.width) + "x" + std::to_string(rect.height));
    applied_ = rect;
}

}  // namespace rorizu::test
