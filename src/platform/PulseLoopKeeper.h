#pragma once
#include <memory>
#include <string>

#include "platform/GstHandles.h"

namespace rorizu {

// pulsesink runs every instance on one PulseAudio main loop of the process, made when the first
// sink enters READY and freed when the last one leaves it. A streaming thread that asks a sink for
// its caps (typefind does, for a file being set up) while the pipeline is set down can then lock a
// loop already freed, and libpulse aborts the process. A sink of our own held in READY keeps that
// loop for as long as any pipeline holds the keeper.
class PulseLoopKeeper {
public:
    // The process's keeper, made on first need from the description of a pulsesink output that has
    // just answered ("pulsesink property=value ..."); none when it cannot enter READY now.
    static std::shared_ptr<PulseLoopKeeper> Hold(const std::string& sinkDescription);

    explicit PulseLoopKeeper(GstElementPtr sink) : sink_(std::move(sink)) {}
    ~PulseLoopKeeper();
    PulseLoopKeeper(const PulseLoopKeeper&) = delete;
    PulseLoopKeeper& operator=(const PulseLoopKeeper&) = delete;

private:
    GstElementPtr sink_;
};

}  // namespace rorizu
