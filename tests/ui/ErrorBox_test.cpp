#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "WindowDriving.h"
#include "platform/PlayerError.h"
#include "ui/ErrorBox.h"

namespace rorizu {
namespace {

using test::WindowFixture;

TEST(ErrorBoxText, FullStopOnlyAfterACharacterAboveIt)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"No MCI device open", "No MCI device open."},
        {"List index out of bounds (-1)", "List index out of bounds (-1)"},  // ')' is below '.'
        {"Done.", "Done."},
        {"", ""},
        {"Файл не найден", "Файл не найден."},              // the last byte of a UTF-8 letter is above '.'
        {"Cannot write /tmp/x/", "Cannot write /tmp/x/."},  // '/' is just above '.'
        {"Disk full-", "Disk full-"},                       // '-' is just below
        {"100%", "100%"},
        {"Why?", "Why?."},
        {"Error 42", "Error 42."},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(RunHandler, ShowsEachErrorOnceAndEndsTheHandlerThere)
{
    QStringList shown;
    ui::SetErrorBoxSinkForTests([&](const QString& text) { shown << text; });
    int stepsRun = 0;
    ui::RunHandler([&] { ++stepsRun; });
    EXPECT_TRUE(shown.isEmpty());
    ui::RunHandler([&] {
        ++stepsRun;
        throw EMCIDeviceError(kNoDeviceOpen);
        ++stepsRun;
    });
    ui::RunHandler([&] { throw PlayerError("Файл не найден"); });
    EXPECT_EQ(stepsRun, 2);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("No MCI device open."), QStringLiteral("Файл не найден.")}));
    // Any other exception ends its handler too, with a box: none can end the program.
    ui::RunHandler([&] {
        ++stepsRun;
        throw std::logic_error("a bug");
    });
    ui::RunHandler([] { throw std::bad_alloc(); });
    EXPECT_EQ(stepsRun, 3);
    EXPECT_EQ(shown.mid(2), (QStringList{QStringLiteral("a bug."), QStringLiteral("Out of memory (std::bad_alloc)")}));
    ui::SetErrorBoxSinkForTests(nullptr);
}

TEST(RunHandler, AFailedCommandOfTheWindowShowsTheDeviceMessage)
{
    WindowFixture w;
    w.device->AddMedium("/m/a.wav", {3000});
    test::OpenThroughDialog(w, "/m/missing.wav", std::nullopt);
    ASSERT_EQ(w.errors.size(), 1);
    EXPECT_EQ(w.errors[0], QStringLiteral("Resource not found for reading: /m/missing.wav."));
    // The failed load leaves a track "loaded" with no device open: Play then fails on its own.
    QTest::mouseClick(w.form1().BitBtn1, Qt::LeftButton);
    ASSERT_EQ(w.errors.size(), 2);
    EXPECT_EQ(w.errors[1], QStringLiteral("No MCI device open."));
}

// The real box: while one is up (its own event loop runs ticks), a further error opens no second
// box. One that differs from the box's is told once, after it; one that repeats it is dropped.
TEST(RunHandler, WhileABoxIsUpFurtherErrorsOpenNoSecondBox)
{
    ui::SetErrorBoxSinkForTests(nullptr);
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon;
    };
    QList<Seen> seen;
    QPointer<QMessageBox> lastBox;
    bool failingAgain = false, failedAgain = false;
    int boxesUpAtOnce = 0;

    // Closes whatever box is up once the further failures have been tried, and notes it.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        int up = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) && top->isVisible()) ++up;
        boxesUpAtOnce = std::max(boxesUpAtOnce, up);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !failedAgain) return;
        // A box being closed may still be up at the next tick; a new one is a new object.
        if (box != lastBox.data()) {
            lastBox = box;
            seen.append({box->windowTitle(), box->text(), box->icon()});
        }
        box->done(QMessageBox::Ok);
    });
    closer.start();
    QTimer::singleShot(0, [&] {
        failingAgain = true;
        ui::RunHandler([] { throw EMCIDeviceError("second failure"); });
        ui::RunHandler([] { throw EMCIDeviceError("second failure"); });
        ui::RunHandler([] { throw EMCIDeviceError(kNoDeviceOpen); });
        failedAgain = true;
    });
    ui::RunHandler([] { throw EMCIDeviceError(kNoDeviceOpen); });
    ASSERT_TRUE(failingAgain);
    ASSERT_TRUE(failedAgain);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text, QStringLiteral("No MCI device open."));
    EXPECT_EQ(seen[0].title, QStringLiteral("Rorizu 2.2"));
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[1].text, QStringLiteral("second failure.")) << "told once, after the first box";
    EXPECT_EQ(seen[1].title, QStringLiteral("Rorizu 2.2"));
    EXPECT_EQ(boxesUpAtOnce, 1);

    // Once it is closed, the next error has its box again, even one told before.
    ui::RunHandler([] { throw EMCIDeviceError(kNoDeviceOpen); });
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2].text, QStringLiteral("No MCI device open."));
}

// The playlist a.wav (1 s), a file that has gone, c.wav (5 s). When a.wav ends the tick meets the
// missing file and its box comes up, modal; while it is still up the tick goes on to c.wav, which
// plays, and the time code follows it. The test closes the box once it has seen that.
TEST(ErrorBoxWhileTicking, TheTickGoesOnPastABrokenEntryWhileItsBoxIsUp)
{
    WindowFixture w;
    ui::SetErrorBoxSinkForTests(nullptr);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    test::OpenThroughDialog(w, "/m/a.wav", test::FakeMediaDevice::Medium{1000});
    w.app->playlist.Append("missing.wav", "/m/missing.wav");
    w.device->AddMedium("/m/c.wav", {5000});
    w.app->playlist.Append("c.wav", "/m/c.wav");
    w.app->playlist.SetItemIndex(0);
    w.device->Advance(500);
    ASSERT_TRUE(test::PumpUntil([&] { return w.app->store.Position() == 500; }));

    QStringList texts;
    QPointer<QMessageBox> lastBox;
    bool thirdPlayedWhileUp = false, timeMovedWhileUp = false, gaveUp = false;
    QElapsedTimer clock;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (box != lastBox.data()) {
            lastBox = box;
            texts << box->text();
            clock.start();
        }
        if (!thirdPlayedWhileUp && w.device->FileName() == "/m/c.wav" && w.device->Mode() == MediaMode::Playing) {
            thirdPlayedWhileUp = true;
            w.device->Advance(1234);
        }
        if (thirdPlayedWhileUp && f1.Label2->text() == QStringLiteral("00:00:01:22")) timeMovedWhileUp = true;
        if (timeMovedWhileUp || clock.elapsed() > 10000) {
            gaveUp = !timeMovedWhileUp;
            box->done(QMessageBox::Ok);
        }
    });
    watcher.start();

    w.device->Advance(500);  // a.wav ends
    ASSERT_TRUE(test::PumpUntil([&] { return !texts.isEmpty() && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_TRUE(thirdPlayedWhileUp) << "c.wav did not start while the box was up";
    EXPECT_TRUE(timeMovedWhileUp) << "the time code stood still while the box was up";
    EXPECT_FALSE(gaveUp);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Resource not found for reading: /m/missing.wav.")}) << "one box";
    test::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(texts.size(), 1) << "nothing more to tell after it";
    EXPECT_EQ(w.device->FileName(), "/m/c.wav");
    EXPECT_EQ(w.app->playlist.ItemIndex(), 2);
}

}  // namespace
}  // namespace rorizu
