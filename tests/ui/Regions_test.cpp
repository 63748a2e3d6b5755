#include <gtest/gtest.h>

#include <span>

#include "WindowDriving.h"
#include "ui/Regions.h"

namespace rorizu {
namespace {

using test::WindowFixture;

struct Pixel {
    int x, y;
    bool in;
};

// Boundary pixels worked out by hand from the pixel-centre rule: a pixel belongs to a shape when
// its centre (x + 0.5, y + 0.5) lies inside it. E.g. the large circle has centre (23, 23) and
// radius 16; its top row 7 has centres 15.5 above the centre, so the half-width there is
// 16 * sqrt(1 - (15.5 / 16)^2) = 3.97 and the row runs over the centres 19.5 .. 26.5.
const Pixel kLargeCircle[] = {
    {23, 23, true},                                    // centre
    {0, 0, false},   {40, 40, false}, {40, 0, false},  // corners of the box
    {7, 7, false},   {38, 38, false},                  // corners of the ellipse's rectangle
    {23, 6, false},  {19, 7, true},   {26, 7, true},  {18, 7, false},  {27, 7, false},  // top row
    {23, 39, false}, {19, 38, true},  {26, 38, true}, {18, 38, false}, {27, 38, false},
    {6, 23, false},  {7, 19, true},   {7, 26, true},  {7, 18, false},  {7, 27, false},  // left column
    {39, 23, false}, {38, 19, true},  {38, 26, true}, {38, 18, false}, {38, 27, false},
};

// Centre (12, 12), radius 8: row 4 (centres 7.5 above) has half-width 2.78: columns 9 .. 14.
const Pixel kSmallCircle[] = {
    {12, 12, true},  {0, 0, false},  {20, 20, false}, {4, 4, false},   {19, 19, false}, {12, 3, false}, {9, 4, true},
    {14, 4, true},   {8, 4, false},  {15, 4, false},  {12, 20, false}, {9, 19, true},   {14, 19, true}, {8, 19, false},
    {15, 19, false}, {3, 12, false}, {4, 9, true},    {4, 14, true},   {4, 8, false},   {19, 12, true}, {20, 12, false},
};

// (6, 3)-(36, 21) with 5-pixel corner radii: row 3 (centre 4.5 above the corners' centres) has
// half-width 2.18 from the corner centres 11 and 31: columns 9 .. 32. Middle rows are full.
const Pixel kPill[] = {
    {21, 12, true}, {6, 12, true},   {5, 12, false},  {35, 12, true}, {36, 12, false}, {21, 2, false}, {21, 3, true},
    {21, 20, true}, {21, 21, false}, {9, 3, true},    {8, 3, false},  {32, 3, true},   {33, 3, false}, {9, 20, true},
    {8, 20, false}, {32, 20, true},  {33, 20, false}, {6, 3, false},  {35, 20, false}, {2, 12, false}, {36, 22, false},
};

// The window: (3, 30)-(273, 423) with 15-pixel corner radii. Row 30 has half-width 3.84 from the
// corner centres 18 and 258: columns 14 .. 261.
const Pixel kWindow[] = {
    {138, 200, true},  {3, 200, true},   {2, 200, false},   {272, 200, true}, {273, 200, false}, {138, 29, false},
    {138, 30, true},   {138, 422, true}, {138, 423, false}, {14, 30, true},   {13, 30, false},   {261, 30, true},
    {262, 30, false},  {14, 422, true},  {13, 422, false},  {261, 422, true}, {262, 422, false}, {3, 30, false},
    {272, 422, false}, {0, 0, false},    {274, 424, false},
};

void ExpectPixels(const QRegion& region, std::span<const Pixel> pixels)
{
    for (const Pixel& p : pixels) EXPECT_EQ(region.contains(QPoint(p.x, p.y)), p.in) << "pixel " << p.x << "," << p.y;
}

TEST(Regions, ShapesFollowThePixelCentreRule)
{
    using namespace ui;
    {
        SCOPED_TRACE("large circle");
        ExpectPixels(CutToShape(RectRegion(0, 0, 41, 41), EllipticRegion(7, 7, 39, 39)), kLargeCircle);
    }
    {
        SCOPED_TRACE("small circle");
        ExpectPixels(CutToShape(RectRegion(0, 0, 21, 21), EllipticRegion(4, 4, 20, 20)), kSmallCircle);
    }
    {
        SCOPED_TRACE("pill");
        ExpectPixels(CutToShape(RectRegion(0, 0, 275, 425), RoundRectRegion(6, 3, 36, 21, 10, 10)), kPill);
    }
    {
        SCOPED_TRACE("window");
        ExpectPixels(CutToShape(RectRegion(3, 30, 273, 423), RoundRectRegion(3, 30, 273, 423, 30, 30)), kWindow);
    }
}

TEST(Regions, BoxCutsTheShapeAndEmptyBoxesGiveNothing)
{
    using namespace ui;
    // A shape reaching out of its box keeps only the part inside.
    const QRegion cut = CutToShape(RectRegion(0, 0, 10, 10), EllipticRegion(0, 0, 20, 20));
    EXPECT_TRUE(cut.contains(QPoint(9, 9)));
    EXPECT_FALSE(cut.contains(QPoint(10, 10)));
    EXPECT_EQ(cut.boundingRect().bottomRight(), QPoint(9, 9));
    EXPECT_TRUE(RectRegion(5, 5, 5, 9).isEmpty());
    EXPECT_TRUE(RectRegion(5, 5, 4, 9).isEmpty());
    EXPECT_TRUE(EllipticRegion(3, 3, 3, 10).isEmpty());
    EXPECT_EQ(RectRegion(1, 2, 4, 6).boundingRect(), QRect(1, 2, 3, 4)) << "right and bottom exclusive";
}

TEST(Regions, EachButtonCarriesItsShape)
{
    WindowFixture w;
    auto& f1 = w.form1();
    struct Case {
        const char* shape;
        std::span<const Pixel> pixels;
        std::vector<QWidget*> buttons;
    };
    const Case cases[] = {
        {"large circle",
         kLargeCircle,
         {f1.BitBtn1, f1.BitBtn2, f1.BitBtn3, f1.BitBtn4, f1.BitBtn5, f1.BitBtn6, f1.BitBtn7, f1.BitBtn12}},
        {"small circle", kSmallCircle, {f1.BitBtn8, f1.BitBtn99, f1.BitBtn11, f1.BitBtn17}},
        {"pill", kPill, {f1.BitBtn15, f1.BitBtn16, f1.BitBtn18, f1.BitBtn19}},
    };
    for (const Case& c : cases) {
        for (QWidget* b : c.buttons) {
            SCOPED_TRACE(std::string(c.shape) + " " + b->objectName().toStdString());
            ExpectPixels(b->mask(), c.pixels);
        }
    }
    SCOPED_TRACE("window");
    ExpectPixels(f1.mask(), kWindow);
}

// A press in a pill button outside its pill, and one inside it, sent to the window as the
// platform sends it: the window finds the widget under the point.
TEST(Regions, PressOutsideAPillReachesTheBackgroundBeneath)
{
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    for (auto* pill : {f1.BitBtn16, f1.BitBtn15, f1.BitBtn18, f1.BitBtn19}) {
        SCOPED_TRACE(pill->objectName().toStdString());
        const QPoint outside(2, 12), inside(20, 12);
        EXPECT_EQ(f1.Panel3->childAt(pill->mapToParent(outside)), f1.Image2);
        EXPECT_EQ(f1.Panel3->childAt(pill->mapToParent(inside)), pill);

        int clicks = 0;
        pill->OnClick = [&] { ++clicks; };
        QWindow* window = f1.windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, test::InWindow(pill, outside));
        EXPECT_EQ(w.app->state.WindowDragActive, 1) << "the press started a window drag";
        EXPECT_FALSE(pill->isDown());
        QTest::mouseRelease(window, Qt::LeftButton, {}, test::InWindow(pill, outside));
        EXPECT_EQ(w.app->state.WindowDragActive, 0);
        EXPECT_EQ(clicks, 0);

        QTest::mouseClick(window, Qt::LeftButton, {}, test::InWindow(pill, inside));
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(w.app->state.WindowDragActive, 0);
    }
}

}  // namespace
}  // namespace rorizu
