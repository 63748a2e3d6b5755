#pragma once
#include <gst/gst.h>

#include <atomic>
#include <optional>
#include <string>

#include "platform/PlayerError.h"

// What the pipeline posts on its bus, in the device's words: an error's text and what it says
// failed, what a missing plug-in is and where Debian has it, and the preroll's own wait on the bus.
namespace rorizu::gst {

inline constexpr const char* kUnknownError = "Unknown error code";

// The sound server left a question unanswered for too long, or a wait on it was given up.
EMCIDeviceError NoAnswer();

std::string ErrorText(GstMessage* message);
// GStreamer's own text for an error of `domain` and `code`.
std::string GstErrorText(GQuark domain, gint code);
// What an error the pipeline posted says failed: the sound output or the medium.
DeviceErrorKind ErrorKind(GstMessage* message, GstElement* playbin);
// The text of an error met while playing; one from the sound output says so.
std::string PlaybackErrorText(GstMessage* message, GstElement* playbin);
// What a missing-plugin message asks for, and where Debian has it; empty for any other message.
std::string MissingPluginText(GstMessage* message);

void DropBusMessages(GstBus* bus);

// A failure of the pipeline: the error as the player tells it, in the user's language, and the
// domain and code of GStreamer's error it came from, which no translation changes (0 for a failure
// no error message said).
struct PipelineFailure {
    EMCIDeviceError error;
    GQuark domain = 0;
    gint code = 0;
};

// Sets the pipeline to PAUSED on the file it was given and waits until it has prerolled; the error,
// if any. Runs on the pipeline's thread, until done or until `cancelled` is set: the caller, who
// can tell a slow file from a stuck one, decides how long that may take. `streamGroup` is the group
// of streams the pipeline said it began the file with.
std::optional<PipelineFailure> PrerollPipeline(GstElement* playbin, GstBus* bus, const std::atomic<bool>& cancelled,
                                               std::optional<guint>& streamGroup);

}  // namespace rorizu::gst
