#include "ui/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <utility>

#include "platform/FolderWalk.h"
#include "platform/SoundFormats.h"
#include "playback/FrameMetrics.h"
#include "playback/HandedPlaylists.h"
#include "playback/PlaybackTick.h"
#include "playback/PlaylistCommands.h"
#include "playback/ServedPlaylists.h"
#include "playback/Sliders.h"
#include "playback/TrackLoading.h"
#include "playback/Transport.h"
#include "playback/WindowDrag.h"
#include "playlist/FetchedPlaylist.h"
#include "playlist/FileUri.h"
#include "ui/DroppedEntries.h"
#include "ui/ErrorBox.h"
#include "ui/FileDialogs.h"
#include "ui/FolderWalkQueue.h"
#include "ui/Fonts.h"
#include "ui/Pictures.h"
#include "ui/Regions.h"
#include "ui/ShownText.h"
#include "ui/TimeCodeLabel.h"
#include "ui/Unit2.h"
#include "ui/WindowSystem.h"
#include "ui/unit3.h"

namespace rorizu::ui {

namespace {

constexpr int kClientWidth = 269;
constexpr int kClientHeight = 392;

template <typename Label = QLabel>
Label* MakeLabel(QWidget* parent, const QString& caption, int left, int top, int pixelHeight, const char* colour,
                 const QString& hint)
{
    auto* label = new Label(caption, parent);
    label->setFont(SkinFont(QStringLiteral("Tahoma"), pixelHeight));
    // The colour through the palette, not a style sheet: a styled label costs several times as much
    // to paint, and the time code is painted on every tick.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(colour)));
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setToolTip(hint);
    label->move(left, top);
    label->adjustSize();
    return label;
}

SkinButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height, const char* glyph,
                       const QString& hint)
{
    auto* button = new SkinButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, height);
    button->SetGlyph(LoadPicture(QLatin1String(glyph), qApp->devicePixelRatio()));
    button->setToolTip(hint);
    return button;
}

// Whether `b` is `a` with only digits changed. The skin's fonts draw every digit one width, so such
// a text needs no new size: the time code changes this way on every tick while a track plays, and
// sizing the label lays its text out a second time.
bool OnlyDigitsDiffer(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !(a[i].isDigit() && b[i].isDigit())) return false;
    }
    return true;
}

// Sets a label's text only when it changes: a tick that changes nothing must not repaint.
void SetLabelText(QLabel* label, const QString& text)
{
    const QString old = label->text();
    if (old == text) return;
    label->setText(text);
    if (!OnlyDigitsDiffer(old, text)) label->adjustSize();
}

}  // namespace

TForm1::TForm1(Parts parts)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), parts_(parts), commands_(parts.commands)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(SkinFont(QStringLiteral("MS Sans Serif"), 11));
    // Outside the rounded body the window is see-through where the window system does not shape it.
    if (OnWayland()) setAttribute(Qt::WA_TranslucentBackground);
    // The outer size of a framed window around the 269 x 392 client area; the window region later
    // cuts the emulated frame away.
    setFixedSize(kClientWidth + FrameMetrics::kLeft + FrameMetrics::kRight,
                 kClientHeight + FrameMetrics::kTop + FrameMetrics::kBottom);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    BuildControls();
    // Before anything names a control: a screen reader's view of a widget is made once.
    ExposeSliders();
    NameControls();
    WireHandlers();
    walks_ = std::make_unique<FolderWalkQueue>(
        SoundFileExtensions(),
        [this](std::vector<std::string>& part, bool first) { return TakeWalkedPart(part, first); },
        [this](bool busy, std::size_t found) { ShowWalk(busy, found); },
        [](const std::vector<std::string>& paths) {
            RunHandler([&] { throw PlayerError(NothingToPlayMessage(paths)); });
        });
    stations_ = std::make_unique<StationPlaylists>(
        [this](std::vector<std::string> entries, StationTitles titles) {
            DropEntries(entries, titles);
            commands_.RequestTick();
        },
        [](const std::string& text) { RunHandler([&] { throw PlayerError(text); }); });
    FormCreate();
    FormResize();
    qApp->installEventFilter(this);
    Timer1->Start();
}

TForm1::~TForm1()
{
    stations_.reset();
    walks_.reset();
    qApp->removeEventFilter(this);
}

void TForm1::BuildControls()
{
    const qreal dpr = qApp->devicePixelRatio();
    // The window's background picture (700 x 450) is shown only unscaled from its top-left corner,
    // cut to Image2 and Image5: nothing beyond 273 x 367 of it is ever seen.
    const QPixmap background = LoadPictureCorner(QStringLiteral("background"), dpr, QSize(273, 367));
    const QPixmap track = LoadTransparentPicture(QStringLiteral("slider_track"), dpr);
    const QPixmap thumb = LoadTransparentPicture(QStringLiteral("slider_thumb"), dpr);

    client = new QWidget(this);
    client->setGeometry(FrameMetrics::kLeft, FrameMetrics::kTop, kClientWidth, kClientHeight);

    Panel3 = new QWidget(client);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 25, 273, 367);
    Image2 = new PictureBox(Panel3);
    Image2->setGeometry(0, 0, 273, 367);
    Image2->SetPicture(background);
    Image3 = new PictureBox(Panel3);
    Image3->setGeometry(10, 4, 220, 13);
    Image3->SetPicture(track);
    Image9 = new PictureBox(Panel3);
    Image9->setGeometry(6, 80, 67, 5);
    Image9->SetPicture(track, true);
    Image10 = new PictureBox(Panel3);
    Image10->setGeometry(35, 72, 6, 15);
    Image10->SetPicture(thumb);
    Image4 = new PictureBox(Panel3);
    Image4->setGeometry(12, 2, 4, 15);
    Image4->SetPicture(thumb);
    Label2 =
        MakeLabel<TimeCodeLabel>(Panel3, QStringLiteral("сейчас"), 83, 73, 11, "#c0c0c0", QStringLiteral("Time code"));
    Label3 = MakeLabel<TimeCodeLabel>(Panel3, QStringLiteral("всего"), 83, 87, 9, "#808080",
                                      QStringLiteral("Current length"));
    for (TimeCodeLabel* label : {Label2, Label3}) {
        label->SetBackdrop(Image2);
        // Set on every tick: a text of unknown format is first searched for markup.
        label->setTextFormat(Qt::PlainText);
    }
    tickCells_ = {{{Label2, QRect()}, {Label3, QRect()}}};
    Label5 = MakeLabel(Panel3, QStringLiteral("Rorizu Player"), 80, 352, 11, "#c8c8c8", QString());

    BitBtn12 = MakeButton(Panel3, "BitBtn12", 225, 308, 45, 43, "btn_open", QStringLiteral("Открыть файл"));
    BitBtn1 = MakeButton(Panel3, "BitBtn1", -5, 23, 45, 43, "btn_play", QStringLiteral("Воспроизвести"));
    BitBtn2 = MakeButton(Panel3, "BitBtn2", 33, 23, 45, 43, "btn_stop", QStringLiteral("Стоп"));
    BitBtn3 = MakeButton(Panel3, "BitBtn3", 73, 23, 45, 43, "btn_pause", QStringLiteral("Пауза"));
    BitBtn4 = MakeButton(Panel3, "BitBtn4", 113, 23, 45, 43, "btn_back", QStringLiteral("Назад"));
    BitBtn5 = MakeButton(Panel3, "BitBtn5", 151, 23, 45, 43, "btn_forward", QStringLiteral("Вперед"));
    BitBtn6 = MakeButton(Panel3, "BitBtn6", 191, 23, 45, 43, "btn_start", QStringLiteral("В начало"));
    BitBtn7 = MakeButton(Panel3, "BitBtn7", 228, 23, 45, 43, "btn_end", QStringLiteral("В конец"));
    BitBtn11 = MakeButton(Panel3, "BitBtn11", 225, 286, 23, 23, "btn_cdrom", QStringLiteral("Открыть СД-РОМ"));

    ListBox1 = new PlaylistListBox(parts_.playlist, Panel3);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 104, 217, 247);
    ListBox1->setFont(SkinFont(QStringLiteral("Tahoma"), 11));
    ListBox1->setStyleSheet(
        QStringLiteral("QListView { background: black; color: yellow; border: none; outline: none; }"
                       "QListView::item { height: 13px; padding: 0px; }"
                       "QListView::item:selected { background: #203a78; color: yellow; }"));

    BitBtn16 = MakeButton(Panel3, "BitBtn16", 227, 111, 37, 23, "pill_delete", QStringLiteral("Удалить"));
    BitBtn15 = MakeButton(Panel3, "BitBtn15", 227, 135, 37, 23, "pill_clear", QStringLiteral("Очистка"));
    BitBtn18 = MakeButton(Panel3, "BitBtn18", 227, 159, 37, 23, "pill_load", QStringLiteral("Загрузить"));
    BitBtn19 = MakeButton(Panel3, "BitBtn19", 227, 183, 38, 23, "pill_save", QStringLiteral("Сохранить"));

    menu = new QWidget(client);
    menu->setObjectName(QStringLiteral("menu"));
    menu->setGeometry(0, 0, kClientWidth, 25);
    Image5 = new PictureBox(menu);
    Image5->setGeometry(0, 0, kClientWidth, 25);
    Image5->SetPicture(background);
    // Between the strip's painted name and its buttons, small and in the title label's grey; a press
    // on it is one on the strip's picture, which drags the window.
    WalkLabel = MakeLabel(menu, QString(), 116, 2, 9, "#c8c8c8", QString());
    WalkLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    WalkLabel->hide();
    BitBtn8 = MakeButton(menu, "BitBtn8", 248, 0, 23, 23, "btn_close", QStringLiteral("Закрыть"));
    BitBtn99 = MakeButton(menu, "BitBtn99", 181, 0, 23, 23, "btn_info", QStringLiteral("Информация"));
    BitBtn17 = MakeButton(menu, "BitBtn17", 227, 0, 22, 23, "btn_minimize", QStringLiteral("Свернуть"));

    PopupMenu1 = new QMenu(this);
    Delete1 = PopupMenu1->addAction(QStringLiteral("Удалить"));

    Timer1 = new TickTimer(this);
    Timer1->SetInterval(1);

    // Keyboard order: the body's controls, then the title strip's.
    QWidget* order[] = {BitBtn12, BitBtn1,  BitBtn2,  BitBtn3,  BitBtn4,  BitBtn5, BitBtn6,  BitBtn7, BitBtn11,
                        ListBox1, BitBtn16, BitBtn15, BitBtn18, BitBtn19, BitBtn8, BitBtn99, BitBtn17};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::NameControls()
{
    // Screen readers name a control by its accessible name: a button by its hint, a slider and the
    // list by what they are.
    for (SkinButton* button : findChildren<SkinButton*>()) button->setAccessibleName(button->toolTip());
    Image3->setAccessibleName(QStringLiteral("Позиция воспроизведения"));
    Image4->setAccessibleName(QStringLiteral("Ползунок позиции воспроизведения"));
    Image9->setAccessibleName(QStringLiteral("Громкость"));
    Image10->setAccessibleName(QStringLiteral("Ползунок громкости"));
    ListBox1->setAccessibleName(QStringLiteral("Список воспроизведения"));
}

// A handler may be held while another waits on the device (PlayerCommands::Handle) and run after the
// call that asked for it has returned: what it needs it takes with it, by value.
void TForm1::WireHandlers()
{
    BitBtn1->OnClick = [this] { commands_.Handle(PlayCommand); };
    BitBtn2->OnClick = [this] { commands_.Handle(StopCommand); };
    BitBtn3->OnClick = [this] { commands_.Handle(PauseCommand); };
    BitBtn4->OnMouseDown = [this](Qt::MouseButton) { commands_.Handle(BackPressed); };
    BitBtn4->OnMouseUp = [this](Qt::MouseButton) { commands_.Handle(BackReleased); };
    BitBtn5->OnMouseDown = [this](Qt::MouseButton) { commands_.Handle(ForwardPressed); };
    BitBtn5->OnMouseUp = [this](Qt::MouseButton) { commands_.Handle(ForwardReleased); };
    BitBtn6->OnClick = [this] { commands_.Handle(ToStartCommand); };
    BitBtn7->OnClick = [this] { commands_.Handle(ToEndCommand); };
    BitBtn11->OnClick = [this] { RunHandler([this] { CdTrayCommand(parts_.state, parts_.cd); }); };
    BitBtn12->OnClick = [this] { BitBtn12Click(); };

    BitBtn16->OnClick = [this] { RunHandler([this] { DeleteCurrentEntry(parts_.playlist); }); };
    connect(Delete1, &QAction::triggered, this,
            [this] { RunHandler([this] { DeleteCurrentEntry(parts_.playlist); }); });
    BitBtn15->OnClick = [this] { RunHandler([this] { ClearPlaylist(parts_.playlist); }); };
    BitBtn18->OnClick = [this] { BitBtn18Click(); };
    BitBtn19->OnClick = [this] { BitBtn19Click(); };
    ListBox1->OnDoubleClick = [this] { commands_.Handle(PlayCurrentEntry); };
    ListBox1->OnContextMenu = [this](QPoint at) { PopupMenu1->popup(at); };
    ListBox1->OnMouseDown = [this](Qt::MouseButton, int, int y) {
        RunHandler([&] { ReorderPress(parts_.state, parts_.playlist, y); });
    };
    ListBox1->OnMouseUp = [this](Qt::MouseButton, int, int y) {
        RunHandler([&] { ReorderRelease(parts_.state, parts_.playlist, y); });
    };

    Image4->OnMouseDown = [this](Qt::MouseButton, int, int) { commands_.Handle(SeekThumbDown); };
    Image4->OnMouseMove = [this](int x, int) { commands_.Handle([x](Player& p) { SeekThumbMove(p, x); }); };
    Image4->OnMouseUp = [this](Qt::MouseButton, int, int) { commands_.Handle(SeekThumbUp); };
    Image3->OnClick = [this] { commands_.Handle(SeekTrackClick); };
    Image10->OnMouseDown = [this](Qt::MouseButton, int, int) { commands_.Handle(VolumeThumbDown); };
    Image10->OnMouseMove = [this](int x, int) { commands_.Handle([x](Player& p) { VolumeThumbMove(p, x); }); };
    Image10->OnMouseUp = [this](Qt::MouseButton, int, int) { commands_.Handle(VolumeThumbUp); };
    Image9->OnClick = [this] { commands_.Handle(VolumeTrackClick); };

    for (auto [picture, panel] : {std::pair{Image5, menu}, std::pair{Image2, Panel3}}) {
        picture->OnMouseDown = [this, panel = panel](Qt::MouseButton, int, int) { StartWindowDrag(panel); };
        picture->OnMouseMove = [this](int x, int y) {
            commands_.Handle([x, y](Player& p) { WindowDragMove(p, x, y); });
        };
        picture->OnMouseUp = [this](Qt::MouseButton, int, int) { commands_.Handle(WindowDragEnd); };
    }

    BitBtn8->OnClick = [this] { close(); };
    BitBtn99->OnClick = [this] { BitBtn99Click(); };
    BitBtn17->OnClick = [this] { BitBtn17Click(); };

    Timer1->OnTimer = [this] { Timer1Timer(); };

    dialogs.OpenDialog1 = [this] { return AskSoundFile(this); };
    dialogs.SaveDialog1 = [this] { return AskPlaylistToSave(this); };
    dialogs.OpenDialog2 = [this] { return AskPlaylistToLoad(this); };
}

void TForm1::AttachWindows(TForm2& form2, TForm3& form3)
{
    form2_ = &form2;
    form3_ = &form3;
    form2.OnFormClick = [this] {
        activateWindow();
        setFocus();
    };
}

void TForm1::FormCreate()
{
    Image10->move(Image10->x(), Image9->y() - 3);
    Image10->move(VolumeThumbLeftFor(GetWaveVolume(parts_.volume)), Image10->y());
    parts_.state.ZoomPercent = 100;
    setAcceptDrops(true);
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    connect(paste, &QShortcut::activated, this, &TForm1::PasteEntries);
    ShapeButtons();
}

void TForm1::ShapeButtons()
{
    const QRegion large = CutToShape(RectRegion(0, 0, 41, 41), EllipticRegion(7, 7, 39, 39));
    const QRegion small = CutToShape(RectRegion(0, 0, 21, 21), EllipticRegion(4, 4, 20, 20));
    const QRegion pill = CutToShape(RectRegion(0, 0, width(), height()), RoundRectRegion(6, 3, 36, 21, 10, 10));
    for (SkinButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7}) b->setMask(large);
    for (SkinButton* b : {BitBtn8, BitBtn99, BitBtn11}) b->setMask(small);
    BitBtn12->setMask(large);
    for (SkinButton* b : {BitBtn15, BitBtn16}) b->setMask(pill);
    BitBtn17->setMask(small);
    for (SkinButton* b : {BitBtn18, BitBtn19}) b->setMask(pill);
}

void TForm1::FormResize()
{
    const int w = width(), h = height();
    const QRegion body = CutToShape(RectRegion(3, 30, w - 2, h - 2), RoundRectRegion(3, 30, w - 2, h - 2, 30, 30));
    setMask(body);
    // Where the window system does not cut the window to it, the body's pictures are cut instead.
    if (OnWayland()) client->setMask(body.translated(-client->pos()));
    BitBtn8->move(w - 30, BitBtn8->y());
    BitBtn99->move(w - 50, BitBtn99->y());
    BitBtn17->move(w - 70, BitBtn17->y());
    if (!parts_.device.FileName().empty()) commands_.Handle(RefitDisplay);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm1::FormCloseQuery()
{
    parts_.device.SetFileName({});
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (commands_.Waiting()) {
        event->ignore();
        commands_.CloseWhenDone();
        return;
    }
    walks_->Stop();
    ShowWalk(false, 0);
    FormCloseQuery();
    event->accept();
    // The About and display windows go with the main one.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TForm1::StartWindowDrag(QWidget* panel)
{
    // The compositor moves the window, which the client cannot place.
    if (OnWayland() && windowHandle() && windowHandle()->startSystemMove()) return;
    const QPoint at = QCursor::pos();
    commands_.Handle([x = panel->x(), y = panel->y(), at](Player& p) { WindowDragStart(p, x, y, at.x(), at.y()); });
}

void TForm1::Timer1Timer()
{
    commands_.Tick();
}

void TForm1::PaintOnceAfter(const std::function<void()>& tick)
{
    ++tickPaintHolds_;
    struct Release {
        TForm1& window;
        ~Release()
        {
            if (--window.tickPaintHolds_ > 0) return;
            if (!window.tickPanelArea_.isEmpty()) {
                window.RepaintPanelNow();
                return;
            }
            // The label paints its own background: it alone is painted and shown, now.
            for (auto& [label, cells] : window.tickCells_) {
                if (!cells.isEmpty()) label->repaint(std::exchange(cells, QRect()));
            }
        }
    } release{*this};
    tick();
}

void TForm1::RepaintPanelNow()
{
    QRegion area = std::exchange(tickPanelArea_, QRegion());
    for (auto& [label, cells] : tickCells_) area += std::exchange(cells, QRect()).translated(label->pos());
    // Repainted as the background picture's: an opaque widget's repaint leaves out whatever an
    // opaque sibling above it covers (that one is expected to be marked itself, and each mark
    // would post a repaint), so for this one repaint the time codes, which paint the picture under
    // themselves, count as not opaque. The thumb and the time codes above the picture are then
    // painted over it in the same pass, and the panel and the window under the opaque picture
    // are left alone. Should the place not lie on the picture, the panel is painted down through it.
    const bool onThePicture = Image2->geometry().contains(area.boundingRect());
    const std::array<QWidget*, 3> opaque{Label2, Label3, Image2};
    const std::size_t held = onThePicture ? 2 : 3;
    std::array<bool, 3> was{};
    for (std::size_t i = 0; i < held; ++i) {
        was[i] = opaque[i]->testAttribute(Qt::WA_OpaquePaintEvent);
        opaque[i]->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    if (onThePicture) {
        Image2->repaint(area.translated(-Image2->pos()));
    } else {
        Panel3->repaint(area);
    }
    for (std::size_t i = 0; i < held; ++i) opaque[i]->setAttribute(Qt::WA_OpaquePaintEvent, was[i]);
}

void TForm1::PaceTick(bool busy, bool onlyPlayback)
{
    Timer1->SetBusy(busy, onlyPlayback);
}

void TForm1::BitBtn12Click()
{
    const auto path = dialogs.OpenDialog1();
    if (!path) return;
    commands_.Handle([path = *path](Player& p) { OpenFileCommand(p, path); });
}

void TForm1::BitBtn17Click()
{
    // The whole application, as the platform's application-level minimize does: every window of
    // the player on the screen goes, and comes back with the main one.
    minimizedWithMe_.clear();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || window->isMinimized()) continue;
        if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog) continue;
        minimizedWithMe_.emplace_back(window);
        window->showMinimized();
    }
    showMinimized();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || isMinimized()) return;
    for (const QPointer<QWidget>& window : minimizedWithMe_) {
        if (window && window->isVisible() && window->isMinimized()) window->showNormal();
    }
    minimizedWithMe_.clear();
}

void TForm1::BitBtn19Click()
{
    const auto name = dialogs.SaveDialog1();
    if (!name) return;
    RunHandler([&] { SavePlaylistCommand(parts_.playlist, *name); });
}

void TForm1::BitBtn18Click()
{
    const auto name = dialogs.OpenDialog2();
    if (!name) return;
    RunHandler([&] { LoadPlaylistCommand(parts_.playlist, *name); });
}

void TForm1::BitBtn99Click()
{
    if (!form3_) return;
    form3_->show();
    form3_->raise();
    form3_->activateWindow();
}

void TForm1::FormKeyPress(const QString& text)
{
    if (text.size() != 1) return;
    const char32_t character = text.at(0).unicode();
    commands_.Handle([character](Player& p) { KeyToggle(p, character); });
}

void TForm1::FormDropFiles(const std::vector<std::string>& handed)
{
    // A playlist among them stands for its entries, read before the drop's rules see them.
    std::vector<std::exception_ptr> problems;
    StationTitles titles;
    const std::vector<std::string> paths = ExpandHandedPlaylists(handed, problems, &titles);
    // A station's playlist is fetched first: its stations come back in its place.
    if (!stations_->Take(paths, titles)) DropEntries(paths, titles);
    TellAfterTheDrop(problems);
}

void TForm1::DropEntries(const std::vector<std::string>& paths, const StationTitles& titles)
{
    // A folder stands for the sound files under it, found on a thread of their own (a whole
    // collection takes seconds) and taken by the drop's rules as they come. A few files alone are
    // taken at once, unless an earlier walk is still under way: they come after what it finds.
    constexpr std::size_t kTakenAtOnce = 64;
    if (paths.size() <= kTakenAtOnce && walks_->Idle() && !AnyFolderAmong(paths)) {
        commands_.Handle([paths, titles](Player& p) { DropFilesCommand(p, paths, titles); });
    } else {
        if (walks_->Idle()) walkTitles_.Clear();
        walkTitles_.Keep(titles);
        walks_->Add(paths);
    }
}

FolderWalkQueue::PartTaken TForm1::TakeWalkedPart(std::vector<std::string>& part, bool first)
{
    // The rules are busy with something the device waits for: the part comes again after.
    if (commands_.Waiting()) return FolderWalkQueue::PartTaken::Later;
    bool taken = false;
    if (first) {
        // Never held: not while the device waits, as above.
        commands_.Handle([&](Player& p) {
            DropFilesCommand(p, part, walkTitles_);
            taken = true;
        });
    } else {
        RunHandler([&] {
            AppendDroppedFiles(parts_.playlist, std::move(part), walkTitles_);
            taken = true;
        });
    }
    commands_.RequestTick();
    return taken ? FolderWalkQueue::PartTaken::Taken : FolderWalkQueue::PartTaken::Refused;
}

void TForm1::ShowWalk(bool busy, std::size_t found)
{
    if (!busy) {
        unsetCursor();
        WalkLabel->hide();
        return;
    }
    if (cursor().shape() != Qt::BusyCursor) setCursor(Qt::BusyCursor);
    SetLabelText(WalkLabel, QStringLiteral("Найдено: %1").arg(found));
    WalkLabel->show();
}

void TForm1::OpenFiles(const std::vector<std::string>& paths)
{
    BringToFront();
    FormDropFiles(paths);
    commands_.RequestTick();
}

void TForm1::OpenFilesInTurn(const std::vector<std::vector<std::string>>& handed)
{
    BringToFront();
    std::vector<std::exception_ptr> problems;
    std::vector<std::vector<std::string>> drops;
    StationTitles titles;
    for (const auto& drop : handed) drops.push_back(ExpandHandedPlaylists(drop, problems, &titles));
    // A station's playlist among them is fetched first, as any hand-over's.
    const auto namesAPlaylist = [](const std::vector<std::string>& drop) {
        return std::any_of(drop.begin(), drop.end(), [](const std::string& e) { return NamesAPlaylist(e); });
    };
    if (std::any_of(drops.begin(), drops.end(), namesAPlaylist)) {
        for (const auto& drop : drops)
            if (!stations_->Take(drop, titles)) DropEntries(drop, titles);
        commands_.RequestTick();
        TellAfterTheDrop(problems);
        return;
    }
    // Plain files come to one command. A folder among them is walked off this thread as any
    // drop's: each call's files a hand-over of its own, in turn, the last one's first played last.
    constexpr std::size_t kTakenAtOnce = 64;
    std::size_t files = 0;
    bool folders = false;
    for (const auto& drop : drops) {
        files += drop.size();
        folders = folders || AnyFolderAmong(drop);
    }
    if (!folders && files <= kTakenAtOnce * drops.size() && walks_->Idle()) {
        commands_.Handle([drops, titles](Player& p) { DropFilesInTurnCommand(p, drops, titles); });
    } else {
        if (walks_->Idle()) walkTitles_.Clear();
        walkTitles_.Keep(titles);
        for (const auto& drop : drops) walks_->Add(drop);
    }
    commands_.RequestTick();
    TellAfterTheDrop(problems);
}

void TForm1::TellAfterTheDrop(const std::vector<std::exception_ptr>& problems)
{
    // What plays has been handed on first: the box waits for the user, the music need not.
    for (const std::exception_ptr& problem : problems) RunHandler([&] { std::rethrow_exception(problem); });
}

void TForm1::BringToFront()
{
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
    // A box or dialog the player waits on holds the window: it comes in front of it and takes the
    // keyboard, else it may be left behind the window it holds, which then answers nothing.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!EntriesFromMimeData(event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths = EntriesFromMimeData(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    FormDropFiles(paths);
}

void TForm1::PasteEntries()
{
    // The clipboard's files or addresses, as a drop of them.
    std::vector<std::string> paths = EntriesFromMimeData(QGuiApplication::clipboard()->mimeData());
    if (!paths.empty()) FormDropFiles(paths);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The user's input is what changes a player at rest: the tick after it shows the change.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
        commands_.RequestTick();
        break;
    default:
        break;
    }
    // Key preview: the main window sees each key before its focused control, once, and lets the
    // control have it afterwards.
    if (event->type() == QEvent::KeyPress) {
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (watched == receiver && receiver->window() == this) FormKeyPress(static_cast<QKeyEvent*>(event)->text());
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::SetCaption(const std::string& text)
{
    setWindowTitle(ShownText(text));
}

void TForm1::SetTitleLabelLeft(int left)
{
    if (Label5->x() != left) Label5->move(left, Label5->y());
}

void TForm1::SetTitleLabelCaption(const std::string& text)
{
    // Asked on every tick, and almost always the same.
    if (text == titleCaption_) return;
    titleCaption_ = text;
    SetLabelText(Label5, ShownText(text));
}

void TForm1::SetTimeCode(TimeCodeLabel* label, const QString& text)
{
    const QString old = label->text();
    if (old == text) return;
    // Held at its text's size: a label whose size may change asks its parent for a new layout with
    // every new text, one more event and wake-up on every tick.
    const bool resized = !OnlyDigitsDiffer(old, text);
    if (tickPaintHolds_ == 0) {
        label->SetText(text);
        if (resized) label->setFixedSize(label->TextSize());
        return;
    }
    QRect& cells = label == Label2 ? tickCells_[0].second : tickCells_[1].second;
    cells |= label->TakeText(text);
    if (!resized) return;
    // Sized without marking anything, as the thumb is moved: the tick's one repaint takes both places.
    const QRect was = label->geometry();
    const bool panelHeld = Panel3->testAttribute(Qt::WA_UpdatesDisabled);
    const bool labelHeld = label->testAttribute(Qt::WA_UpdatesDisabled);
    Panel3->setAttribute(Qt::WA_UpdatesDisabled, true);
    label->setAttribute(Qt::WA_UpdatesDisabled, true);
    label->setFixedSize(label->TextSize());
    label->setAttribute(Qt::WA_UpdatesDisabled, labelHeld);
    Panel3->setAttribute(Qt::WA_UpdatesDisabled, panelHeld);
    tickPanelArea_ += was;
    tickPanelArea_ += label->geometry();
}

void TForm1::SetPositionLabel(const std::string& text)
{
    SetTimeCode(Label2, QString::fromLatin1(text));
}

void TForm1::SetLengthLabel(const std::string& text)
{
    SetTimeCode(Label3, QString::fromLatin1(text));
}

void TForm1::SetSeekThumbLeft(int left)
{
    if (Image4->x() == left) return;
    if (tickPaintHolds_ == 0) {
        Image4->move(left, Image4->y());
        return;
    }
    // Moved without marking anything (a mark posts a repaint for the event loop): the tick's one
    // repaint takes where it stood and where it stands.
    const QRect was = Image4->geometry();
    const bool panelHeld = Panel3->testAttribute(Qt::WA_UpdatesDisabled);
    const bool thumbHeld = Image4->testAttribute(Qt::WA_UpdatesDisabled);
    Panel3->setAttribute(Qt::WA_UpdatesDisabled, true);
    Image4->setAttribute(Qt::WA_UpdatesDisabled, true);
    Image4->move(left, Image4->y());
    Image4->setAttribute(Qt::WA_UpdatesDisabled, thumbHeld);
    Panel3->setAttribute(Qt::WA_UpdatesDisabled, panelHeld);
    tickPanelArea_ += was;
    tickPanelArea_ += Image4->geometry();
}

void TForm1::SetVolumeThumbLeft(int left)
{
    if (Image10->x() != left) Image10->move(left, Image10->y());
}

bool TForm1::ReadServedPlaylist(int index, const std::string& address)
{
    // Asked by the tick: the stations are put in place by a command of their own, once they come.
    return stations_->ReadServed(
        address, [this, index, address](std::vector<std::string> stations, StationTitles titles) {
            commands_.Handle([index, address, stations = std::move(stations), titles = std::move(titles)](Player& p) {
                PutStationsInPlace(p, index, address, stations, titles);
            });
            commands_.RequestTick();
        });
}

int TForm1::CursorScreenX() const
{
    return QCursor::pos().x();
}

}  // namespace rorizu::ui
