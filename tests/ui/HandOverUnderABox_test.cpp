#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "WindowDriving.h"
#include "ui/ErrorBox.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// Files handed over by a second start bring the main window to the front. While a box the player
// waits on is up, the box comes to the front with it: the main window, held by the box, answers no
// click and no key, and a box left behind it (a window system without a window manager stacks them
// as they are raised) is never seen.
TEST(HandOverUnderABox, TheBoxStaysInFrontAndKeepsTheKeyboard)
{
    WindowFixture w;
    ui::SetErrorBoxSinkForTests(nullptr);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/a.wav", test::FakeMediaDevice::Medium{5000});
    w.device->AddMedium("/m/b.wav", {5000});

    QPointer<QMessageBox> seen;
    bool handedOver = false, gaveUp = false;
    bool boxActive = false;
    QString activeName;
    int ticksSince = 0;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!seen) {
            seen = box;
            // As the session bus hands a second start's files to the running player.
            f1.OpenFiles({"/m/b.wav"});
            handedOver = true;
            return;
        }
        // Some passes of the event loop for the activation to land, then what stands active.
        if (++ticksSince < 10) return;
        QWidget* active = QApplication::activeWindow();
        boxActive = active == box;
        activeName = active ? active->objectName() + QLatin1Char(' ') + active->windowTitle() : QStringLiteral("none");
        box->done(QMessageBox::Ok);
    });
    watcher.start();
    QTimer::singleShot(10000, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            gaveUp = true;
            box->done(QMessageBox::Ok);
        }
    });

    w.device->FailPlayback("The sound output stopped");
    ASSERT_TRUE(test::PumpUntil([&] { return handedOver && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_FALSE(gaveUp);
    ASSERT_TRUE(handedOver);
    EXPECT_TRUE(boxActive) << "the box is in front and has the keyboard, not the window it holds; active: "
                           << activeName.toStdString();
    EXPECT_EQ(w.device->FileName(), "/m/b.wav") << "the files handed over still play";
}

}  // namespace
}  // namespace rorizu
