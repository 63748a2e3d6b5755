// The real player (real windows, GStreamer, PulseAudio) driven from the outside, for screenshots,
// benchmarks and long runs. The player itself takes no command line; this harness does:
//   rorizu-harness [--drop PATH...] [--about] [--quit-after MS]
// --drop appends the files and plays the first, as a drop from the file manager does.
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/PlayerApplication.h"
#include "ui/Fonts.h"
#include "ui/Unit1.h"
#include "ui/unit3.h"

int main(int argc, char** argv)
{
    std::vector<std::string> drop;
    bool about = false;
    int quitAfter = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--about")) {
            about = true;
        } else if (!std::strcmp(argv[i], "--quit-after") && i + 1 < argc) {
            quitAfter = std::stoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--drop")) {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) drop.emplace_back(argv[++i]);
        } else {
            std::cerr << "usage: rorizu-harness [--drop PATH...] [--about] [--quit-after MS]\n";
            return 2;
        }
    }

    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Rorizu 2.2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));
    QApplication::setQuitOnLastWindowClosed(false);
    rorizu::ui::InstallFontSubstitutes();

    rorizu::PlayerApplication player(rorizu::MakeLinuxPlatform());
    player.Form1->show();
    if (!drop.empty()) player.Form1->FormDropFiles(drop);
    if (about) player.Form1->BitBtn99Click();
    if (quitAfter >= 0) QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
