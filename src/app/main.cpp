#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/CommandLine.h"
#include "app/DisplayChoice.h"
#include "app/Mpris.h"
#include "app/PlayerApplication.h"
#include "app/SessionInstance.h"

namespace {

std::string CurrentFolder()
{
    // Bytes, as the kernel has them: a folder's name need not be valid in any encoding.
    std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? std::string(folder.get()) : std::string();
}

// Answers --help and --version; false when the command line asks for a player.
bool AnsweredWithoutAPlayer(const rorizu::CommandLine& line, int& status)
{
    for (const std::string& complaint : line.complaints) std::fprintf(stderr, "rorizu: %s\n", complaint.c_str());
    switch (line.action) {
    case rorizu::CommandLine::Action::Help:
        std::fputs(rorizu::UsageText().c_str(), stdout);
        status = 0;
        return true;
    case rorizu::CommandLine::Action::Version:
        std::printf("Rorizu Player %s\n", RORIZU_VERSION);
        status = 0;
        return true;
    case rorizu::CommandLine::Action::Error:
        std::fputs("Try 'rorizu --help'.\n", stderr);
        status = 2;
        return true;
    case rorizu::CommandLine::Action::Play:
        break;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Help and version answer without a display to connect to.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        for (const char* option : {"--help", "-h", "--version"}) {
            if (std::strcmp(argv[i], option) != 0) continue;
            int status = 0;
            AnsweredWithoutAPlayer(rorizu::ReadCommandLine({option}, {}), status);
            return status;
        }
    }

    // Without a display Qt would abort: one line that says so instead.
    if (const auto complaint = rorizu::NoDisplayComplaint(argc, argv)) {
        std::fprintf(stderr, "%s\n", complaint->c_str());
        return 1;
    }
    rorizu::ChooseWindowSystem(argc, argv);
    rorizu::PrepareEnvironment();
    // Qt takes its own options (-platform, -display, -style, ...) out of argv; the rest are ours,
    // as the bytes the shell passed.
    QApplication app(argc, argv);
    rorizu::ConfigureApplication();

    const rorizu::CommandLine line = rorizu::ReadCommandLine({argv + 1, argv + argc}, CurrentFolder());
    if (int status = 0; AnsweredWithoutAPlayer(line, status)) return status;

    rorizu::SessionInstance session;
    const auto role = session.Claim(line.files);
    if (role == rorizu::SessionInstance::Role::HandedOver) return 0;

    rorizu::PlayerApplication player(rorizu::MakeLinuxPlatform());
    std::unique_ptr<rorizu::MprisService> mpris;
    if (role == rorizu::SessionInstance::Role::First) {
        session.OnOpen = [&player](std::vector<std::string> files) { player.controller->OpenFiles(files); };
        session.OnActivate = [&player] { player.controller->BringToFront(); };
        mpris = std::make_unique<rorizu::MprisService>(player);
        if (!mpris->Publish()) mpris.reset();
    }
    if (!line.files.empty()) {
        // Once the windows are up, as a drop of the same files would come.
        QTimer::singleShot(0, player.controller.get(),
                           [&player, files = line.files] { player.controller->OpenFiles(files); });
    }
    const int status = rorizu::RunPlayer(player);
    mpris.reset();
    return status;
}
