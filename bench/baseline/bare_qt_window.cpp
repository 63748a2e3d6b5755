// The least a Qt 6 Widgets program costs: one empty window of the player's size. The start-up,
// memory and idle figures of the player are held against it in the same run. With --label the
// window shows one line of text, so it also pays for the font set-up every program with text pays.
//   bare_qt_window [--label] [--report-shown]
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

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
    bool reportShown = false, label = false;
    for (int i = 1; i < argc; ++i) {
        reportShown |= !std::strcmp(argv[i], "--report-shown");
        label |= !std::strcmp(argv[i], "--label");
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QWidget window;
    window.resize(275, 420);
    if (label) (new QLabel(QStringLiteral("0:00.00"), &window))->move(83, 98);
    ShownReporter reporter;
    if (reportShown) {
        window.winId();
        window.windowHandle()->installEventFilter(&reporter);
    }
    window.show();
    return QApplication::exec();
}
