#include "app/PlayerApplication.h"

#include <cstdlib>

#include <QApplication>
#include <QIcon>

#include "app/QtTranslations.h"
#include "platform/CueTrackDevice.h"
#include "platform/GstMediaDevice.h"
#include "platform/LinuxCdAudio.h"
#include "platform/PulseWaveVolume.h"
#include "ui/Fonts.h"
#include "ui/Pictures.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/unit3.h"

namespace rorizu {

PlatformParts MakeLinuxPlatform()
{
    PlatformParts parts;
    parts.device = std::make_unique<CueTrackDevice>(std::make_unique<GstMediaDevice>());
    parts.volume = std::make_unique<PulseWaveVolume>();
    parts.cd = std::make_unique<LinuxCdAudio>();
    parts.memory = GlobalMemoryStatus();
    return parts;
}

PlayerApplication::PlayerApplication(PlatformParts parts) : platform(std::move(parts))
{
    controller = std::make_unique<PlayerController>(
        PlayerController::Parts{state, *platform.device, store, playlist, *platform.volume});
    Form1 = std::make_unique<ui::TForm1>(
        ui::TForm1::Parts{state, *platform.device, store, playlist, *platform.volume, *platform.cd, *controller});
    Form2 = std::make_unique<ui::TForm2>();
    Form3 = std::make_unique<ui::TForm3>(platform.memory);
    Form1->AttachWindows(*Form2, *Form3);
    controller->Attach(*Form1, *Form1, *Form2, Form2.get());
}

PlayerApplication::~PlayerApplication()
{
    controller->Detach();
    Form3.reset();
    Form2.reset();
    Form1.reset();
    controller.reset();
}

void PrepareEnvironment()
{
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The time code is repainted on every tick, a few hundred bytes each time. Through MIT-SHM each
    // of those small updates costs a round trip to the X server and a wake-up for its completion
    // event; sent in the request itself it costs half the CPU, and even a whole repaint of this
    // small window is under half a megabyte.
    if (!std::getenv("QT_XCB_NO_MITSHM")) setenv("QT_XCB_NO_MITSHM", "1", 1);
}

void ConfigureApplication()
{
    QApplication::setApplicationName(QStringLiteral("Rorizu 2.2"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.rorizu.Player"));
    // Through the skin's loader, which registers the pictures' resources first.
    QApplication::setWindowIcon(QIcon(ui::LoadPicture(QStringLiteral("app_icon"), 1.0)));
    QApplication::setQuitOnLastWindowClosed(false);
    ui::InstallFontSubstitutes();
    InstallQtTranslations();
}

int RunPlayer(PlayerApplication& player)
{
    player.Form1->show();
    return QApplication::exec();
}

}  // namespace rorizu
