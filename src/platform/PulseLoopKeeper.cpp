#include "platform/PulseLoopKeeper.h"

#include <mutex>
#include <sstream>

namespace rorizu {

namespace {

// Not the playing sinks' client name: pulsesink shares one connection among all sinks of one name,
// and the keeper's, dead with a server that went away, would be handed to every sink made after.
constexpr const char* kKeeperClientName = "Rorizu Player (output)";

}  // namespace

std::shared_ptr<PulseLoopKeeper> PulseLoopKeeper::Hold(const std::string& sinkDescription)
{
    static std::mutex mutex;
    static std::weak_ptr<PulseLoopKeeper> shared;
    std::lock_guard lock(mutex);
    if (std::shared_ptr<PulseLoopKeeper> keeper = shared.lock()) return keeper;

    std::istringstream words(sinkDescription);
    std::string factory;
    words >> factory;
    GstElementPtr sink = AdoptElement(gst_element_factory_make(factory.c_str(), nullptr));
    if (!sink) return nullptr;
    // The same server as the output's: a "server=" among its settings.
    for (std::string setting; words >> setting;) {
        if (setting.starts_with("server="))
            gst_util_set_object_arg(G_OBJECT(sink.get()), "server", setting.c_str() + 7);
    }
    g_object_set(sink.get(), "client-name", kKeeperClientName, nullptr);
    if (gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(sink.get(), GST_STATE_NULL);
        return nullptr;
    }
    auto keeper = std::make_shared<PulseLoopKeeper>(std::move(sink));
    shared = keeper;
    return keeper;
}

PulseLoopKeeper::~PulseLoopKeeper()
{
    gst_element_set_state(sink_.get(), GST_STATE_NULL);
}

}  // namespace rorizu
