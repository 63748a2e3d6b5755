#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "Driving.h"
#include "platform/CueSheet.h"
#include "playback/TimeCode.h"

// An album's sheet handed to the real player's window, as a file manager's "Open with" does: what
// the window shows of each track, its list, caption, title and both time codes, is the track's.

namespace rorizu {
namespace {

using test::Device;
using test::Fixture;
using test::kBoundMs;
using test::PumpUntil;
using test::WindowFixture;

QString Text(QLabel* label)
{
    return label->text();
}

TEST(CueAlbumWindow, EachTrackShowsItsOwnNameAndTimeCodesAndTheNextFollowsInTheSameFile)
{
    WindowFixture w(true);
    w.form1().OpenFiles({Fixture("cue-1251.cue")});
    const std::vector<std::string> tracks = CueSheetEntries(Fixture("cue-1251.cue"));
    ASSERT_TRUE(PumpUntil([&] { return test::IsPlaying(w, tracks[0]); }, kBoundMs)) << test::Joined(w.errors);
    ASSERT_TRUE(w.errors.isEmpty()) << test::Joined(w.errors);
    ASSERT_EQ(w.app->playlist.Count(), 3);
    EXPECT_EQ(w.app->playlist.Shown(0), "01. Первый");
    EXPECT_EQ(w.app->playlist.Shown(2), "03. Третий");

    // Each track in turn, with the length label at its own length (the hundredths less one, as
    // for every file) and the position counted from its own start.
    const struct {
        const char* shown;
        std::int32_t length;
    } shows[] = {{"01. Первый", 2507}, {"02. Второй", 3093}, {"03. Третий", 4000}};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(shows[t].shown);
        ASSERT_TRUE(
            PumpUntil([&] { return Device(w).FileName() == tracks[t] && w.app->playlist.ItemIndex() == t; }, kBoundMs));
        const QString length = QString::fromStdString(FormatTimeCode(shows[t].length, -1));
        QString position;
        ASSERT_TRUE(PumpUntil(
            [&] {
                position = Text(w.form1().Label2);
                return Text(w.form1().Label3) == length;
            },
            kBoundMs))
            << Text(w.form1().Label3).toStdString();
        // When the length first shows, the position has just begun, counted from the track's start.
        EXPECT_TRUE(position.startsWith(QStringLiteral("00:00:00:"))) << position.toStdString();
        EXPECT_EQ(w.form1().windowTitle(), QString::fromUtf8(shows[t].shown));
        EXPECT_TRUE(
            PumpUntil([&] { return Text(w.form1().Label5).startsWith(QString::fromUtf8(shows[t].shown)); }, kBoundMs));
    }
    EXPECT_TRUE(w.errors.isEmpty()) << test::Joined(w.errors);
}

}  // namespace
}  // namespace rorizu
