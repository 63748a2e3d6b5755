#include <gtest/gtest.h>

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
        {"Файл не найден", "Файл не найден."},  // the last byte of a UTF-8 letter is above '.'
        {"Cannot write /tmp/x/", "Cannot write /tmp/x/."},  // '/' is just above '.'
        {"Disk full-", "Disk full-"},                        // '-' is just below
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
    // Only the player's own errors are the box's business.
    EXPECT_THROW(ui::RunHandler([] { throw std::logic_error("a bug"); }), std::logic_error);
    EXPECT_EQ(shown.size(), 2);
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

// The real box: while one is up (its own event loop runs ticks), a further error opens none.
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

    // Closes whatever box is up once the second failure has been tried, and notes it.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !failingAgain) return;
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
        failedAgain = true;
    });
    ui::RunHandler([] { throw EMCIDeviceError(kNoDeviceOpen); });
    ASSERT_TRUE(failedAgain);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].text, QStringLiteral("No MCI device open."));
    EXPECT_EQ(seen[0].title, QStringLiteral("Rorizu 2.2"));
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);

    // Once it is closed, the next error has its box again.
    ui::RunHandler([] { throw EMCIDeviceError("third failure"); });
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].text, QStringLiteral("third failure."));
}

}  // namespace
}  // namespace rorizu
