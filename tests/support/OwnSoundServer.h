#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "PrivatePulse.h"
#include "SampleRecorder.h"
#include "TestKit.h"

// A sound server of the test's own that the process plays to (PULSE_SERVER names it while the
// object lives), and, when asked, every frame it plays recorded at its monitor: another program's
// sound on a shared server would be heard as the player's.

namespace rorizu::test {

class OwnSoundServer {
public:
    OwnSoundServer() = default;
    OwnSoundServer(const OwnSoundServer&) = delete;
    OwnSoundServer& operator=(const OwnSoundServer&) = delete;

    // False when no server can be started here: the test skips.
    bool Start()
    {
        if (!pulse_.Start()) return false;
        server_.emplace("PULSE_SERVER", pulse_.server());
        return true;
    }

    // Records what the server plays, from a moment the recording has really begun (the monitor of
    // an idle null sink records silence); empty once it has, else why not.
    std::string Record()
    {
        recorder_.emplace();
        if (!recorder_->error().empty()) return recorder_->error();
        if (!WaitUntil([this] { return recorder_->FrameCount() > 0; }, std::chrono::seconds(10)))
            return "the monitor records nothing";
        return {};
    }

    PrivatePulse& pulse() { return pulse_; }
    SampleRecorder& recorder() { return *recorder_; }

private:
    PrivatePulse pulse_;
    std::optional<ScopedEnv> server_;
    // Last: it stops recording before the server goes.
    std::optional<SampleRecorder> recorder_;
};

}  // namespace rorizu::test
