#include "ui/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <vector>

#include "platform/PlayerError.h"

namespace rorizu::ui {

namespace {

bool boxIsUp = false;
std::string shownMessage;               // the message of the box that is up
std::vector<std::string> toTellAfter;  // met while it was up, each told once when it is closed
std::function<void(const QString&)> testSink;

void ShowErrorBox(const std::string& message)
{
    // Device and file errors carry file-system bytes; show them as the file names are shown.
    const QString text = QString::fromLocal8Bit(ErrorBoxText(message));
    if (testSink) {
        testSink(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Rorizu 2.2"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// Shows the box, and after it those met while it was up. Its event loop runs every other handler
// meanwhile, the tick among them: an error they meet opens no second box on top of this one.
void Tell(const std::string& message)
{
    if (boxIsUp) {
        const bool known = message == shownMessage ||
                           std::find(toTellAfter.begin(), toTellAfter.end(), message) != toTellAfter.end();
        if (!known) toTellAfter.push_back(message);
        return;
    }
    boxIsUp = true;
    shownMessage = message;
    for (;;) {
        ShowErrorBox(shownMessage);
        if (toTellAfter.empty()) break;
        shownMessage = toTellAfter.front();
        toTellAfter.erase(toTellAfter.begin());
    }
    shownMessage.clear();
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
        Tell(error.what());
    }
}

void RunTimerHandler(const std::function<void()>& handler, QObject* owner)
{
    try {
        handler();
    } catch (const PlayerError& error) {
        QMetaObject::invokeMethod(owner, [message = std::string(error.what())] { Tell(message); }, Qt::QueuedConnection);
    }
}

void SetErrorBoxSinkForTests(std::function<void(const QString&)> sink)
{
    testSink = std::move(sink);
}

}  // namespace rorizu::ui
