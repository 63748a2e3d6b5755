#include <gtest/gtest.h>

#include <QApplication>

#include "ui/Fonts.h"

// The whole player runs here, on Qt's offscreen platform unless told otherwise.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rorizu 2.2"));
    QApplication::setQuitOnLastWindowClosed(false);
    rorizu::ui::InstallFontSubstitutes();
    return RUN_ALL_TESTS();
}
