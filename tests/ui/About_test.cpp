/*
 * Checks the two memory figures of the about window, first as plain text functions and then as
 * they reach its labels. The text tests pass a locale in directly, while the window tests set the
 * process default and hand the figures to WindowFixture, which brings up the windows under that
 * locale. Showing, hiding and raising go through real clicks on the main window's button or
 * through its click handler. Activation arrives through the event loop, so it is polled with
 * PumpUntil and not read straight after the click.
 */
#include <gtest/gtest.h>

#include "WindowDriving.h"
#include "ui/MemoryText.h"

namespace rorizu {
namespace {

using test::WindowFixture;

// Sets the process's default locale for one test.
struct DefaultLocale {
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
    // A default-constructed QLocale is the current default. As a member it is initialised before
    // the constructor body calls setDefault, so it holds the old locale that the destructor puts
    // back.
    QLocale saved;
};

TEST(AboutFigures, TotalIsGroupedByTheLocaleInKilobytes)
{
    const QLocale russian(QLocale::Russian), english(QLocale::English);
    struct Case {
        std::uint64_t bytes;
        QLocale locale;
        QString text;
    };
    // The figure is the byte count over 1024: 512 << 20 is 536,870,912 bytes, hence 524,288. The
    // case of 4 GiB plus 1024 would come out as 1 if the count were cut to 32 bits. The 1023 case
    // gives 1 by rounding, where integer division would give 0.
    const Case cases[] = {
        {512ull << 20, russian, QStringLiteral("524\u00A0288 КБ")},
        {512ull << 20, english, QStringLiteral("524,288 КБ")},
        {512ull << 20, QLocale::c(), QStringLiteral("524,288 КБ")},
        {64ull << 30, russian, QStringLiteral("67\u00A0108\u00A0864 КБ")},  // beyond 32 bits
        {64ull << 30, english, QStringLiteral("67,108,864 КБ")},
        {(4ull << 30) + 1024, english, QStringLiteral("4,194,305 КБ")},  // just past 4 GiB
        {999 * 1024, english, QStringLiteral("999 КБ")},
        {1023, english, QStringLiteral("1 КБ")},  // rounded, not cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ui::TotalPhysText(c.bytes, c.locale), c.text);
    }
    EXPECT_EQ(ui::MemoryLoadText(7), QStringLiteral("7 %"));
    EXPECT_EQ(ui::MemoryLoadText(100), QStringLiteral("100 %"));
    EXPECT_EQ(ui::MemoryLoadText(0), QStringLiteral("0 %"));
}

TEST(About, InformationShowsOneWindowWithoutBlockingAndRaisesIt)
{
    WindowFixture w;
    auto& f1 = w.form1();
    auto& f3 = w.form3();
    ASSERT_TRUE(test::ShowActive(f1));
    EXPECT_FALSE(f3.isVisible());

    QTest::mouseClick(f1.BitBtn99, Qt::LeftButton);
    EXPECT_TRUE(f3.isVisible());
    EXPECT_EQ(f3.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the main window stays usable";
    EXPECT_TRUE(test::PumpUntil([&] { return QApplication::activeWindow() == &f3; }, 5000));

    // Back to the main window, which still answers clicks, then Information again.
    ASSERT_TRUE(test::ShowActive(f1));
    QTest::mouseClick(f1.BitBtn99, Qt::LeftButton);
    EXPECT_TRUE(test::PumpUntil([&] { return QApplication::activeWindow() == &f3; }, 5000));
    int aboutWindows = 0;
    // topLevelWidgets() also lists hidden windows, so the count needs both the object name and
    // visibility; a second click that made another window would give 2.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("Form3") && top->isVisible()) ++aboutWindows;
    EXPECT_EQ(aboutWindows, 1);

    EXPECT_EQ(f3.windowTitle(), QStringLiteral("О программе..."));
    EXPECT_EQ(f3.size(), QSize(389, 325));
    EXPECT_FALSE(f3.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f3.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(About, ShowsTheStartUpFiguresEachTimeItIsShown)
{
    struct Case {
        MemoryStatus memory;
        QLocale locale;
        QString total, load;
    };
    const Case cases[] = {
        {{512ull << 20, 7}, QLocale(QLocale::Russian), QStringLiteral("524\u00A0288 КБ"), QStringLiteral("7 %")},
        {{64ull << 30, 93},
         QLocale(QLocale::Russian),
         QStringLiteral("67\u00A0108\u00A0864 КБ"),
         QStringLiteral("93 %")},
        {{512ull << 20, 7}, QLocale(QLocale::English), QStringLiteral("524,288 КБ"), QStringLiteral("7 %")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total.toStdString());
        // Set before the fixture, so that the windows are made under this locale. Destruction runs
        // in reverse: the windows go first, then the old default returns.
        DefaultLocale locale(c.locale);
        WindowFixture w(false, c.memory);
        auto& f3 = w.form3();
        EXPECT_EQ(f3.Label7->text(), c.total);
        EXPECT_EQ(f3.Label9->text(), c.load);
        EXPECT_EQ(f3.Label6->text(), QStringLiteral("Доступная физическая память: "));
        EXPECT_EQ(f3.Label8->text(), QStringLiteral("Загрузка памяти: "));
        EXPECT_EQ(f3.Label7->size(), f3.Label7->sizeHint()) << "the figure's label fits its text";
        EXPECT_EQ(f3.Label7->pos(), QPoint(176, 278));
        EXPECT_EQ(f3.Label9->pos(), QPoint(104, 294));

        // OK hides it; showing it again shows the same figures, whatever the locale is now.
        w.form1().BitBtn99Click();
        ASSERT_TRUE(f3.isVisible());
        QTest::mouseClick(f3.BitBtn1, Qt::LeftButton);
        EXPECT_FALSE(f3.isVisible());
        // German groups with a dot, so a label formatted afresh on showing would read 524.288 and
        // fail the comparison below. The guard above still restores the locale saved at the start
        // of the round.
        QLocale::setDefault(QLocale(QLocale::German));
        w.form1().BitBtn99Click();
        EXPECT_TRUE(f3.isVisible());
        EXPECT_EQ(f3.Label7->text(), c.total);
        EXPECT_EQ(f3.Label9->text(), c.load);
        f3.close();
        EXPECT_FALSE(f3.isVisible());
        w.form1().BitBtn99Click();
        EXPECT_TRUE(f3.isVisible()) << "closed from its title bar, it is only hidden";
        EXPECT_EQ(f3.Label7->text(), c.total);
    }
}

}  // namespace
}  // namespace rorizu
