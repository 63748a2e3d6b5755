#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "TestKit.h"
#include "platform/MediaDevice.h"

// Waiting on a media device as the tick does: its bus drained by Pump, then read.

namespace rorizu::test {

// Pumps the device until `done` holds or the bound passes; true when it held.
inline bool PumpDeviceUntil(MediaDevice& device, const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    return WaitUntil(
        [&] {
            device.Pump();
            return done();
        },
        bound, std::chrono::milliseconds(20));
}

// Opens `address` on the device and plays it until half a second has sounded; empty once it has,
// else what did not come.
inline std::string PlayUntilSounded(MediaDevice& device, const std::string& address, std::chrono::milliseconds bound)
{
    device.SetFileName(address);
    try {
        device.Open();
    } catch (const std::exception& e) {
        return std::string("the open failed: ") + e.what();
    }
    device.Play();
    if (!PumpDeviceUntil(
            device, [&] { return device.Position() > 500; }, bound))
        return "it never sounded: at " + std::to_string(device.Position()) + " ms, " +
               device.TakeLastError().value_or("no error");
    return {};
}

// Pumps the device until it tells an error, as a stream's break; the error, or empty when none came
// within the bound.
inline std::string PumpUntilError(MediaDevice& device, std::chrono::milliseconds bound)
{
    std::string error;
    PumpDeviceUntil(
        device,
        [&] {
            error = device.TakeLastError().value_or("");
            return !error.empty();
        },
        bound);
    return error;
}

}  // namespace rorizu::test
