// The parts of GstMediaDevice that only a station's stream from the network takes.
#include "platform/GstBusMessages.h"
#include "platform/GstMediaDevice.h"
#include "platform/GstPipeline.h"
#include "platform/PipelineThread.h"

namespace rorizu {

StreamStatus GstMediaDevice::Stream() const
{
    if (!LiveStream()) return {};
    StreamStatus status = stream_;
    status.live = true;
    status.endedByServer = wanted_ == MediaMode::Playing && actual_.ended;
    // Nothing is buffered while the connection is let go.
    if (reconnect_) status.bufferingPercent = 100;
    return status;
}

void GstMediaDevice::LetStreamGo()
{
    QueryPosition();
    // READY closes the connection; the job runs on the pipeline's thread, so a server that holds
    // the socket never holds the caller.
    worker_->Post([pipe = pipeline_] {
        gst_element_set_state(pipe->playbin.get(), GST_STATE_READY);
        gst::DropBusMessages(pipe->bus.get());
    });
    queue_->Clear();
    reconnect_ = true;
}

}  // namespace rorizu
