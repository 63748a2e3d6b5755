/*
 * Checks the look of the player's windows: where the main window's controls stand, how they stack,
 * what their pictures show, how the title strip follows the width, the order Tab takes, the fonts
 * and the playlist's colours. The first test runs one loop over a table in which each row names a
 * control and gives functions that fetch it and its parent from the form. Each test builds its own
 * WindowFixture, and the title strip test builds one for each width. Tests that depend on focus or
 * on a resize being handled make the window active first.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>

#include "WindowDriving.h"
#include "ui/Pictures.h"

namespace rorizu {
namespace {

using test::WindowFixture;
using ui::TForm1;

// One row of expectations. The control and its parent are functions of the form, not pointers,
// because the table is filled before any window exists.
struct Control {
    const char* name;
    QWidget* (*widget)(TForm1&);
    QWidget* (*parent)(TForm1&);
    QRect place;  // an empty size: the control sizes itself to its text
    // UTF-8, decoded with fromUtf8 before it is compared with the tool tip.
    const char* hint;
};

// The lambda captures nothing, so it converts to the plain function pointer in Control. The
// explicit QWidget* return type is needed because the members have different widget types.
#define CONTROL(member) [](TForm1& f) -> QWidget* { return f.member; }

// Places within the parent, after creation and the first resize at the outer width of 275, with
// the volume at silence (the volume thumb at its left end).
const Control kControls[] = {
    {"Panel3", CONTROL(Panel3), CONTROL(client), {0, 25, 273, 367}, ""},
    {"Image2", CONTROL(Image2), CONTROL(Panel3), {0, 0, 273, 367}, ""},
    {"Image3", CONTROL(Image3), CONTROL(Panel3), {10, 4, 220, 13}, ""},
    {"Image9", CONTROL(Image9), CONTROL(Panel3), {6, 80, 67, 5}, ""},
    {"Image10", CONTROL(Image10), CONTROL(Panel3), {7, 77, 6, 15}, ""},
    {"Image4", CONTROL(Image4), CONTROL(Panel3), {12, 2, 4, 15}, ""},
    {"Label2", CONTROL(Label2), CONTROL(Panel3), {83, 73, 0, 0}, "Time code"},
    {"Label3", CONTROL(Label3), CONTROL(Panel3), {83, 87, 0, 0}, "Current length"},
    {"BitBtn12", CONTROL(BitBtn12), CONTROL(Panel3), {225, 308, 45, 43}, "Открыть файл"},
    {"BitBtn1", CONTROL(BitBtn1), CONTROL(Panel3), {-5, 23, 45, 43}, "Воспроизвести"},
    {"BitBtn2", CONTROL(BitBtn2), CONTROL(Panel3), {33, 23, 45, 43}, "Стоп"},
    {"BitBtn3", CONTROL(BitBtn3), CONTROL(Panel3), {73, 23, 45, 43}, "Пауза"},
    {"BitBtn4", CONTROL(BitBtn4), CONTROL(Panel3), {113, 23, 45, 43}, "Назад"},
    {"BitBtn5", CONTROL(BitBtn5), CONTROL(Panel3), {151, 23, 45, 43}, "Вперед"},
    {"BitBtn6", CONTROL(BitBtn6), CONTROL(Panel3), {191, 23, 45, 43}, "В начало"},
    {"BitBtn7", CONTROL(BitBtn7), CONTROL(Panel3), {228, 23, 45, 43}, "В конец"},
    {"BitBtn11", CONTROL(BitBtn11), CONTROL(Panel3), {225, 286, 23, 23}, "Открыть СД-РОМ"},
    {"ListBox1", CONTROL(ListBox1), CONTROL(Panel3), {8, 104, 217, 247}, ""},
    {"BitBtn16", CONTROL(BitBtn16), CONTROL(Panel3), {227, 111, 37, 23}, "Удалить"},
    {"BitBtn15", CONTROL(BitBtn15), CONTROL(Panel3), {227, 135, 37, 23}, "Очистка"},
    {"BitBtn18", CONTROL(BitBtn18), CONTROL(Panel3), {227, 159, 37, 23}, "Загрузить"},
    {"BitBtn19", CONTROL(BitBtn19), CONTROL(Panel3), {227, 183, 38, 23}, "Сохранить"},
    {"menu", CONTROL(menu), CONTROL(client), {0, 0, 269, 25}, ""},
    {"Image5", CONTROL(Image5), CONTROL(menu), {0, 0, 269, 25}, ""},
    {"BitBtn8", CONTROL(BitBtn8), CONTROL(menu), {245, 0, 23, 23}, "Закрыть"},
    {"BitBtn99", CONTROL(BitBtn99), CONTROL(menu), {225, 0, 23, 23}, "Информация"},
    {"BitBtn17", CONTROL(BitBtn17), CONTROL(menu), {205, 0, 22, 23}, "Свернуть"},
};

TEST(Layout, EveryControlStandsAtItsPlaceWithItsSizeAndHint)
{
    WindowFixture w;
    auto& f1 = w.form1();
    // The places in the table hold for this outer width only, as the title strip's buttons move
    // with it, so any other width ends the test here.
    ASSERT_EQ(f1.width(), 275);
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = c.widget(f1);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), c.parent(f1));
        EXPECT_EQ(widget->pos(), c.place.topLeft());
        // A zero width or height makes the rectangle empty: Label2's {83, 73, 0, 0} fixes its
        // position only, and its size is checked against its own size hint.
        if (c.place.isEmpty()) {
            EXPECT_EQ(widget->size(), widget->sizeHint()) << "a label sizes itself to its caption";
        } else {
            EXPECT_EQ(widget->size(), c.place.size());
        }
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(c.hint));
        // The form has not been shown here, so isVisible() would be false; isVisibleTo() asks
        // whether the control would appear once the form does.
        EXPECT_TRUE(widget->isVisibleTo(&f1));
        // The cast gives null for whatever is not a button, so labels may carry text while a
        // button's words stand in its hint alone.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_TRUE(button->text().isEmpty());
        }
    }
    EXPECT_EQ(f1.Label2->text(), QStringLiteral("сейчас"));
    EXPECT_EQ(f1.Label3->text(), QStringLiteral("всего"));
    // Across: 3 + 269 leaves 3 of the 275 on the right. Panel3 ends level with the client's bottom
    // (25 + 367 = 392) but is 273 wide, so its last 4 columns are cut off.
    EXPECT_EQ(f1.client->geometry(), QRect(3, 30, 269, 392)) << "the client area inside the emulated frame";
}

// Qt keeps child widgets in stacking order, later ones on top, so a child's index tells what it
// covers.
TEST(Layout, PicturesAndLabelsLieBelowTheButtonsAndTheList)
{
    WindowFixture w;
    auto& f1 = w.form1();
    for (QWidget* panel : {f1.Panel3, f1.menu}) {
        const auto children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // These starting values let a panel with only one of the two kinds pass.
        int lastBelow = -1, firstAbove = static_cast<int>(children.size());
        for (int i = 0; i < children.size(); ++i) {
            const bool active = qobject_cast<QAbstractButton*>(children[i]) || children[i] == f1.ListBox1;
            if (active)
                firstAbove = std::min(firstAbove, i);
            else
                lastBelow = i;
        }
        // Picture, label, button gives 1 < 2 and passes; picture, button, label gives 2 and 1 and
        // fails.
        EXPECT_LT(lastBelow, firstAbove) << panel->objectName().toStdString();
    }
}

// The background pictures, and the About window's banner once it shows, show their picture unscaled
// from its top-left corner, cut to the control, whatever part of the picture the player keeps.
TEST(Layout, PicturesShowTheTopLeftOfTheirWholePicture)
{
    WindowFixture w;
    auto& f1 = w.form1();
    w.form3().show();
    const struct {
        ui::PictureBox* box;
        const char* picture;
        QSize whole;
    } cases[] = {
        {f1.Image2, "background", {700, 450}},
        {f1.Image5, "background", {700, 450}},
        {w.form3().Image1, "about_banner", {446, 134}},
    };
    // A grab is in device pixels, so the picture is loaded for the same ratio and both sizes are
    // scaled by it. At a ratio of 2, a 273 x 367 box must match that corner of a 1400 x 900
    // picture as 546 x 734.
    const qreal dpr = f1.devicePixelRatio();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " in a box of " + std::to_string(c.box->width()));
        // Images of different formats do not compare equal, so both sides are brought to one
        // format.
        const QImage whole =
            ui::LoadPicture(QLatin1String(c.picture), dpr).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(whole.size(), c.whole * dpr);
        const QImage shown = c.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), c.box->size() * dpr);
        EXPECT_TRUE(shown == whole.copy(QRect(QPoint(0, 0), shown.size())));
    }
}

TEST(Layout, TitleStripFollowsTheOuterWidth)
{
    struct Case {
        int outerWidth, minimize, information, close;
    };
    // Each button keeps its distance from the right edge: 70, 50 and 30 pixels. At 300 wide that
    // gives 230, 250 and 270.
    for (const Case c : {Case{275, 205, 225, 245}, Case{300, 230, 250, 270}, Case{240, 170, 190, 210}}) {
        SCOPED_TRACE(c.outerWidth);
        WindowFixture w;
        auto& f1 = w.form1();
        ASSERT_TRUE(test::ShowActive(f1));
        f1.setFixedSize(c.outerWidth, 425);
        // The wait is for the close button alone; the other two and the region are read straight
        // after it, so they have to be updated in the same pass.
        ASSERT_TRUE(test::PumpUntil([&] { return f1.BitBtn8->x() == c.close; }, 5000));
        EXPECT_EQ(f1.BitBtn17->x(), c.minimize);
        EXPECT_EQ(f1.BitBtn99->x(), c.information);
        for (QWidget* b : {f1.BitBtn8, f1.BitBtn99, f1.BitBtn17}) EXPECT_EQ(b->y(), 0);
        // The window region follows as well: the right edge of its middle rows is W - 3.
        EXPECT_TRUE(f1.mask().contains(QPoint(c.outerWidth - 3, 200)));
        EXPECT_FALSE(f1.mask().contains(QPoint(c.outerWidth - 2, 200)));
    }
}

TEST(Layout, TabWalksTheBodyThenTheTitleStrip)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    // The first button stands at the end again, which checks that Tab wraps round after the title
    // strip.
    const QWidget* expected[] = {f1.BitBtn12, f1.BitBtn1,  f1.BitBtn2,  f1.BitBtn3,  f1.BitBtn4,  f1.BitBtn5,
                                 f1.BitBtn6,  f1.BitBtn7,  f1.BitBtn11, f1.ListBox1, f1.BitBtn16, f1.BitBtn15,
                                 f1.BitBtn18, f1.BitBtn19, f1.BitBtn8,  f1.BitBtn99, f1.BitBtn17, f1.BitBtn12};
    f1.BitBtn12->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), f1.BitBtn12);
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        // The key goes to whatever has the focus now, so after one wrong step the later ones may
        // fail too; the first reported step is the one to look at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i])
            << "step " << i << ": " << QApplication::focusWidget()->objectName().toStdString();
    }
}

TEST(Layout, FontsResolveToCyrillicFontsAtTheLayoutsPixelHeights)
{
    WindowFixture w;
    auto& f1 = w.form1();
    auto& f3 = w.form3();
    struct Case {
        const char* name;
        const QWidget* widget;
        int pixelHeight;
    };
    const Case cases[] = {
        {"Form1", &f1, 11},        {"Label2", f1.Label2, 11}, {"Label3", f1.Label3, 9},  {"ListBox1", f1.ListBox1, 11},
        {"Form2", &w.form2(), 11}, {"Form3", &f3, 11},        {"Label6", f3.Label6, 11}, {"Label7", f3.Label7, 11},
        {"Label9", f3.Label9, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QFontInfo describes the font actually matched, where the widget's QFont holds only what
        // was asked for.
        const QFontInfo info(c.widget->font());
        EXPECT_EQ(info.pixelSize(), c.pixelHeight);
        EXPECT_TRUE(QFontDatabase::writingSystems(info.family()).contains(QFontDatabase::Cyrillic))
            << info.family().toStdString();
        // The text must come out in that font, not in boxes: every letter of a Cyrillic caption
        // is in the resolved font.
        const QFontMetrics metrics(c.widget->font());
        for (const QChar ch : QStringLiteral("сейчасвсегоУдалитьКБ")) EXPECT_TRUE(metrics.inFont(ch));
    }
}

// The colour a rendered pixel has, as r, g, b.
bool IsYellow(QRgb c)
{
    // Full yellow (255, 255, 0) passes; a half blend with black (128, 128, 0) does not, so
    // smoothed letter edges are not counted.
    return qRed(c) > 180 && qGreen(c) > 180 && qBlue(c) < 90;
}

TEST(Layout, PlaylistIsYellowOnBlack)
{
    WindowFixture w;
    auto& f1 = w.form1();
    for (const char* name : {"/m/alpha.wav", "/m/beta.wav"}) test::OpenThroughDialog(w, name);
    w.app->playlist.SetItemIndex(1);  // the first row unselected, drawn in the list's own colours
    const QImage image = f1.ListBox1->viewport()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The mask drops the alpha byte, as opaque black reads as 0xFF000000.
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2) & 0xFFFFFF, 0u) << "empty part of the list";
    int yellow = 0, other = 0;
    // These lines have to stay within the first row, since the selected row below is drawn in
    // other colours.
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Dim yellow blends have little blue and count as neither; white text (255, 255, 255)
            // would count as other.
            if (IsYellow(c))
                ++yellow;
            else if ((c & 0xFFFFFF) != 0 && qBlue(c) > 90)
                ++other;
        }
    }
    // Without this, a row with no text drawn at all would pass the check below.
    EXPECT_GT(yellow, 10) << "the first entry's text is drawn in yellow";
    EXPECT_EQ(other, 0) << "nothing but black and yellow (and their blends) in an unselected row";
}

}  // namespace
}  // namespace rorizu
