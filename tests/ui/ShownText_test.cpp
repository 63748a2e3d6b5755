#include <gtest/gtest.h>

#include <string>

#include "WindowDriving.h"
#include "WindowFixture.h"
#include "ui/ShownText.h"

namespace rorizu {
namespace {

using ui::kShownChars;
using ui::ShownText;

const QChar kEllipsis(0x2026);

std::string Times(const std::string& piece, qsizetype n)
{
    std::string out;
    for (qsizetype i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ShownText, NamesAreShownWholeUpToTheBoundAndCutAtACharacterPastIt)
{
    const std::string cyrillic = "\xD0\x96";      // Ж, two bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, four bytes, two UTF-16 units
    struct Case {
        const char* name;
        std::string bytes;
        QString shown;
    };
    const Case cases[] = {
        {"short", "song.mp3", QStringLiteral("song.mp3")},
        {"empty", "", QString()},
        {"just the bound", std::string(kShownChars, 'a'), QString(kShownChars, QLatin1Char('a'))},
        {"one past it", std::string(kShownChars + 1, 'a'), QString(kShownChars, QLatin1Char('a')) + kEllipsis},
        {"ten megabytes", std::string(10'000'000, 'a'), QString(kShownChars, QLatin1Char('a')) + kEllipsis},
        {"two-byte letters", Times(cyrillic, 3 * kShownChars), QString(kShownChars, QChar(0x0416)) + kEllipsis},
        // The bound falls inside a pair of UTF-16 units: the pair is left out, not split.
        {"a character outside the basic plane at the cut", "a" + Times(clef, kShownChars),
         QStringLiteral("a") + QString::fromUtf8(Times(clef, (kShownChars - 2) / 2)) + kEllipsis},
        // Names from old Windows machines: not UTF-8, so Windows-1251.
        {"Windows-1251",
         "\xCF\xE5\xF1\xED\xFF \xB9"
         "2 \xAB\xB8\xBB.wav",
         QStringLiteral("Песня №2 «ё».wav")},
        {"Windows-1251 with bytes that would be UTF-8 alone", "\xC6\xB8 \xCF", QStringLiteral("Жё П")},
        {"UTF-8 stays UTF-8", "\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.wav", QStringLiteral("Песня.wav")},
        {"a long UTF-8 name cut inside a character is still UTF-8", "a" + Times(cyrillic, 3 * kShownChars),
         QStringLiteral("a") + QString(kShownChars - 1, QChar(0x0416)) + kEllipsis},
        {"a long Windows-1251 name", Times("\xC6", 3 * kShownChars), QString(kShownChars, QChar(0x0416)) + kEllipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = ShownText(c.bytes);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(shown.size(), kShownChars + 1);
    }
}

// Every place that shows a playlist entry or the loaded track's name shows a bounded part of it.
TEST(ShownText, TheListTheCaptionAndTheTitleShowABoundedPartOfALongName)
{
    test::WindowFixture w;
    const std::string path = "/music/" + std::string(2'000'000, 'x') + ".wav";
    w.device->AddMedium(path, {3000});
    w.form1().FormDropFiles({path});
    w.form1().Timer1Timer();
    ASSERT_EQ(w.app->playlist.Count(), 1);
    EXPECT_EQ(w.app->playlist.Path(0), path) << "the path is kept whole";

    const QAbstractItemModel* model = w.form1().ListBox1->model();
    const QString row = model->data(model->index(0, 0), Qt::DisplayRole).toString();
    EXPECT_EQ(row.size(), kShownChars + 1);
    EXPECT_TRUE(row.endsWith(kEllipsis));
    EXPECT_EQ(w.form1().windowTitle().size(), kShownChars + 1);
    EXPECT_EQ(w.form1().Label5->text().size(), kShownChars + 1);
}

// A name written on an old Windows machine, in Windows-1251, shows in Cyrillic wherever a name is
// shown: the list, the caption, the title label and the error box; its bytes stay its bytes.
TEST(ShownText, ANameInWindows1251ShowsInCyrillicInTheListTheCaptionTheTitleAndTheBox)
{
    test::WindowFixture w;
    auto& f1 = w.form1();
    const std::string path = "/m/\xCF\xE5\xF1\xED\xFF.wav";  // "Песня.wav"
    w.device->AddMedium(path, {3000});
    f1.FormDropFiles({path});
    f1.Timer1Timer();
    ASSERT_EQ(w.app->playlist.Count(), 1);
    EXPECT_EQ(w.app->playlist.Path(0), path);
    EXPECT_EQ(w.device->FileName(), path) << "opened by its bytes";
    const QAbstractItemModel* model = f1.ListBox1->model();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Песня.wav"));
    EXPECT_EQ(f1.windowTitle(), QStringLiteral("Песня.wav"));
    EXPECT_TRUE(f1.Label5->text().startsWith(QStringLiteral("Песня.wav"))) << f1.Label5->text().toStdString();

    // A missing one: the box names it as the list does, beside the words of the message.
    test::OpenThroughDialog(w, "/m/\xC7\xE2\xF3\xEA.wav", std::nullopt);  // "Звук.wav", not there
    ASSERT_EQ(w.errors.size(), 1);
    EXPECT_TRUE(w.errors[0].contains(QStringLiteral("/m/Звук.wav"))) << w.errors[0].toStdString();
}

}  // namespace
}  // namespace rorizu
