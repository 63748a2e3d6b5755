/*
 * Lays out the About window at fixed pixel positions, with no layout manager, and fills in its
 * memory figures from a snapshot passed to the constructor. Construction makes the controls,
 * centres the window and only then writes the figures, since that step uses labels made earlier.
 * The figures are not read again, so later shows repeat them. The banner waits for the first show
 * event.
 */
#include "ui/unit3.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/Fonts.h"
#include "ui/MemoryText.h"
#include "ui/Pictures.h"

namespace rorizu::ui {

namespace {

// The parent owns the label. With no layout to size it, the label is fitted to its text here,
// after the font is set, because the font decides the size.
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, const QFont& font, bool transparent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();
    if (transparent) {
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setStyleSheet(QStringLiteral("color: #e8e8e8; background: transparent;"));
    }
    return label;
}

}  // namespace

TForm3::TForm3(const MemoryStatus& memory)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("О программе..."));
    setFixedSize(389, 325);
    setFont(SkinFont(QStringLiteral("MS Sans Serif"), 11));
    const qreal dpr = qApp->devicePixelRatio();

    // Made before the captions at 90 and 101, which lie over its 121-pixel height: later siblings
    // stack on top, so making it after them would cover them.
    Image1 = new PictureBox(this);
    Image1->setGeometry(0, 0, 393, 121);
    Image2 = new PictureBox(this);
    Image2->setGeometry(8, 136, 41, 41);
    Image2->SetPicture(LoadPicture(QStringLiteral("app_icon"), dpr));
    Shape1 = new QWidget(this);
    Shape1->setGeometry(9, 272, 369, 1);
    Shape1->setStyleSheet(QStringLiteral("background: palette(mid);"));

    const QFont small = SkinFont(QStringLiteral("Microsoft Sans Serif"), 9);
    const QFont tahoma = SkinFont(QStringLiteral("Tahoma"), 11);
    MakeLabel(this, QStringLiteral("Rorizu Player 2.2"), 4, 90, small, true);
    MakeLabel(this, QStringLiteral("Свободный медиаплеер для Linux"), 4, 101, small, true);
    MakeLabel(this, QStringLiteral("Разработчики Rorizu Player"), 56, 169, tahoma, false);
    MakeLabel(this, QStringLiteral("Для рабочего стола Linux: Qt, GStreamer, PulseAudio"), 56, 201, tahoma, false);
    MakeLabel(this, QStringLiteral("2026"), 56, 218, tahoma, false);

    Label6 = MakeLabel(this, QStringLiteral("Доступная физическая память: "), 8, 278, tahoma, false);
    // Sample text, replaced by FormCreate before the constructor returns.
    Label7 = MakeLabel(this, QStringLiteral("100000 Кб"), 176, 278, tahoma, false);
    Label8 = MakeLabel(this, QStringLiteral("Загрузка памяти: "), 8, 294, tahoma, false);
    Label9 = MakeLabel(this, QStringLiteral("98 %"), 104, 294, tahoma, false);

    BitBtn1 = new QPushButton(QStringLiteral("ОК"), this);
    BitBtn1->setGeometry(304, 280, 73, 25);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // With no screen the position is left alone. On a 1920 x 1080 area at the origin, (959, 539)
    // less (194, 162) gives (765, 377).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(memory);
}

// A picture still null after loading is tried again at the next show.
void TForm3::showEvent(QShowEvent* event)
{
    // The banner, the largest picture after the main window's, is read when the window first
    // shows, not kept from start-up in a player whose About window may never open; only what the
    // picture box shows of it (unscaled from its corner) is kept.
    if (Image1->Picture().isNull())
        Image1->SetPicture(LoadPictureCorner(QStringLiteral("about_banner"), qApp->devicePixelRatio(), Image1->size()));
    QWidget::showEvent(event);
}

void TForm3::FormCreate(const MemoryStatus& memory)
{
    Label7->setText(TotalPhysText(memory.totalPhysBytes, QLocale()));
    // Setting text doesn't resize a label outside a layout, so a figure wider than the sample
    // would be cut off.
    Label7->adjustSize();
    Label9->setText(MemoryLoadText(memory.memoryLoadPercent));
    Label9->adjustSize();
}

}  // namespace rorizu::ui
