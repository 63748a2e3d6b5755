#include "ui/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/PlayerError.h"

namespace rorizu::ui {

namespace {

bool boxIsUp = false;
std::function<void(const QString&)> testSink;

void ShowErrorBox(const std::string& message)
{
    // Device and file errors carry file-system bytes; show them as the file names are shown.
    const QString text = QString::fromLocal8Bit(ErrorBoxText(message));
    if (testSink) {
        testSink(text);
        return;
    }
    boxIsUp = true;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Rorizu 2.2"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    boxIsUp = false;
}

}  // namespace

std::string ErrorBoxText(const std::string& message)
{
    std::string text = message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const PlayerError& error) {
        if (!boxIsUp) ShowErrorBox(error.what());
    }
}

void SetErrorBoxSinkForTests(std::function<void(const QString&)> sink)
{
    testSink = std::move(sink);
}

}  // namespace rorizu::ui
