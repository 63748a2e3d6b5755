#include "ui/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <exception>
#include <new>
#include <string_view>
#include <vector>

#include "platform/PlayerError.h"
#include "playback/NameEncoding.h"
#include "ui/ShownText.h"

namespace rorizu::ui {

namespace {

constexpr const char* kOutOfMemory = "Out of memory (std::bad_alloc)";

bool boxIsUp = false;
std::string shownMessage;              // the message of the box that is up
std::vector<std::string> toTellAfter;  // met while it was up, each told once when it is closed
std::function<void(const QString&)> testSink;

// The text of a message, and of a long one its start and its end: a path of megabytes would freeze
// the box's layout, and the reason comes after the path.
QString Utf16Of(std::string_view bytes)
{
    const std::string utf8 = MessageAsUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

QString BoxText(const std::string& message)
{
    // A character takes four bytes at most: these many bytes hold the characters shown at each end.
    constexpr std::size_t kEndBytes = static_cast<std::size_t>(kShownChars) * 4;
    if (message.size() <= 2 * kEndBytes) return Utf16Of(message);
    // Each end cut where a character starts, so that its bytes are not taken for another encoding's.
    std::size_t headEnd = kEndBytes;
    for (int i = 0; i < 3 && IsContinuation(message[headEnd]); ++i) --headEnd;
    std::size_t tailStart = message.size() - kEndBytes;
    for (int i = 0; i < 3 && IsContinuation(message[tailStart]); ++i) ++tailStart;
    QString head = Utf16Of(std::string_view(message).substr(0, headEnd)).left(kShownChars);
    if (head.back().isHighSurrogate()) head.chop(1);
    QString tail = Utf16Of(std::string_view(message).substr(tailStart)).right(kShownChars);
    if (tail.front().isLowSurrogate()) tail.remove(0, 1);
    return head + QChar(0x2026) + tail;
}

void ShowErrorBox(const std::string& message)
{
    // Device and file errors carry file-system bytes; show them as the file names are shown.
    const QString text = BoxText(ErrorBoxText(message));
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
        const bool known =
            message == shownMessage || std::find(toTellAfter.begin(), toTellAfter.end(), message) != toTellAfter.end();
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
    } catch (const std::bad_alloc&) {
        // What ran out of memory has let go of what it held on the way here: the program goes on.
        Tell(kOutOfMemory);
    } catch (const std::exception& error) {
        // Not one of the player's own errors, so a fault somewhere; still no reason to end.
        Tell(error.what());
    }
}

void RunTimerHandler(const std::function<void()>& handler, QObject* owner)
{
    std::string message;
    try {
        handler();
        return;
    } catch (const PlayerError& error) {
        message = error.what();
    } catch (const std::bad_alloc&) {
        message = kOutOfMemory;
    } catch (const std::exception& error) {
        message = error.what();
    }
    QMetaObject::invokeMethod(
        owner, [message] { Tell(message); }, Qt::QueuedConnection);
}

void SetErrorBoxSinkForTests(std::function<void(const QString&)> sink)
{
    testSink = std::move(sink);
}

}  // namespace rorizu::ui
