#include <QApplication>

#include "app/PlayerApplication.h"

int main(int, char** argv)
{
    rorizu::PrepareEnvironment();
    // The player takes no command line: Qt sees the program's name only.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    rorizu::ConfigureApplication();

    rorizu::PlayerApplication player(rorizu::MakeLinuxPlatform());
    return rorizu::RunPlayer(player);
}
