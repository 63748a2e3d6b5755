#include <gtest/gtest.h>

#include <QApplication>

#include "app/PlayerApplication.h"

// The windows need a QApplication configured as the player's; the test command runs them on Qt's
// offscreen platform.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rorizu::ConfigureApplication();
    return RUN_ALL_TESTS();
}
