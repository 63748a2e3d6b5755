#include <gtest/gtest.h>

#include <QCursor>

#include "WindowDriving.h"

namespace rorizu {
namespace {

using test::WindowFixture;

std::size_t Seeks(const std::vector<std::string>& calls)
{
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("SetPosition", 0) == 0; }));
}

// A double-click on a slider's track is one click and a double-click: the track acts once, on the
// first release. The second press and release of it act no more (the window system's double-click
// does not click a picture again).
TEST(TrackDoubleClick, ActsOnceOnTheSeekTrackAndOnTheVolumeTrack)
{
    struct Case {
        const char* name;
        bool seekTrack;
        int x;  // on the track, in its own pixels
    };
    // The volume thumb, placed by the first click, would lie under the pointer for the second press
    // anywhere but at the track's left end, where it stops short of it.
    const Case cases[] = {{"seek track", true, 150}, {"volume track", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        test::OpenThroughDialog(w, "/m/a.wav", test::FakeMediaDevice::Medium{6000});
        w.device->Advance(1000);
        ASSERT_TRUE(test::PumpUntil([&] { return w.app->store.Position() == 1000; }));

        QWidget* track = c.seekTrack ? static_cast<QWidget*>(f1.Image3) : static_cast<QWidget*>(f1.Image9);
        const QPoint on(c.x, track->height() / 2);
        QCursor::setPos(track->mapToGlobal(on));
        const std::size_t callsBefore = w.device->calls.size();
        const int writesBefore = w.volume->writes;
        test::DoubleClick(track, Qt::LeftButton, on);

        if (c.seekTrack) {
            EXPECT_EQ(Seeks(test::CallsSince(w, callsBefore)), 1u);
            EXPECT_EQ(w.device->Position(), 4009);
            EXPECT_EQ(w.device->Mode(), MediaMode::Playing);
        } else {
            EXPECT_EQ(w.volume->writes - writesBefore, 1);
            EXPECT_EQ(Seeks(test::CallsSince(w, callsBefore)), 0u);
        }
        EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QStringLiteral(" | ")).toStdString();
    }
}

}  // namespace
}  // namespace rorizu
