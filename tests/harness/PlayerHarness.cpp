// The real player (real windows, GStreamer, PulseAudio) driven from the outside, for screenshots,
// benchmarks and long runs. The player itself takes no command line; this harness does:
//   rorizu-harness [--drop PATH...] [--about] [--quit-after MS] [--report-shown] [--wma-by-libav]
// --drop appends the files and plays the first, as a drop from the file manager does.
// --report-shown prints "shown NS" (CLOCK_MONOTONIC) when the main window is first exposed, so a
// benchmark can time the start-up from its own launch clock.
// --wma-by-libav leaves WMA to libav's GStreamer decoders instead of the player's own element, for
// the memory that element saves.
#include <gst/gst.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "app/PlayerApplication.h"
#include "platform/WmaDecoder.h"
#include "ui/Unit1.h"
#include "ui/unit3.h"

namespace {

// Prints the moment of the watched window's first expose, once.
class ShownReporter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !reported_ && static_cast<QWindow*>(watched)->isExposed()) {
            reported_ = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("shown %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
        }
        return false;
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> drop;
    bool about = false;
    bool reportShown = false;
    int quitAfter = -1;
    bool wmaByLibav = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--about")) {
            about = true;
        } else if (!std::strcmp(argv[i], "--quit-after") && i + 1 < argc) {
            quitAfter = std::stoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--report-shown")) {
            reportShown = true;
        } else if (!std::strcmp(argv[i], "--drop")) {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) drop.emplace_back(argv[++i]);
        } else if (!std::strcmp(argv[i], "--wma-by-libav")) {
            wmaByLibav = true;
        } else {
            std::cerr << "usage: rorizu-harness [--drop PATH...] [--about] [--quit-after MS] [--report-shown] "
                         "[--wma-by-libav]\n";
            return 2;
        }
    }

    rorizu::PrepareEnvironment();
    if (wmaByLibav) {
        // The player's own WMA element registered and then ranked out, so that decodebin picks
        // libav's: what the player would cost without it.
        gst_init(nullptr, nullptr);
        rorizu::RegisterWmaDecoder();
        if (GstPluginFeature* own = gst_registry_lookup_feature(gst_registry_get(), "rorizuwmadec")) {
            gst_plugin_feature_set_rank(own, GST_RANK_NONE);
            gst_object_unref(own);
        }
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    rorizu::ConfigureApplication();

    rorizu::PlayerApplication player(rorizu::MakeLinuxPlatform());
    ShownReporter reporter;
    if (reportShown) {
        player.Form1->winId();  // makes the native window, so its expose can be watched
        player.Form1->windowHandle()->installEventFilter(&reporter);
    }
    player.Form1->show();
    if (!drop.empty()) player.Form1->FormDropFiles(drop);
    if (about) player.Form1->BitBtn99Click();
    if (quitAfter >= 0) QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
