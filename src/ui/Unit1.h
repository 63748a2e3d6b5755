#pragma once
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CdAudio.h"
#include "playback/Player.h"
#include "playback/PlayerCommands.h"
#include "ui/FolderWalkQueue.h"
#include "ui/PictureBox.h"
#include "ui/PlayerWindow.h"
#include "ui/PlaylistListBox.h"
#include "ui/SkinButton.h"
#include "ui/StationPlaylists.h"
#include "ui/TickTimer.h"
#include "ui/TimeCodeLabel.h"

namespace rorizu::ui {

class TForm2;
class TForm3;

// The dialogs the main window asks; tests put answers in their place. Each returns the chosen
// path as file-system bytes, or nothing when the user cancels.
struct MainWindowDialogs {
    std::function<std::optional<std::string>()> OpenDialog1;  // a sound file
    std::function<std::optional<std::string>()> SaveDialog1;  // a playlist file to write
    std::function<std::optional<std::string>()> OpenDialog2;  // a playlist file to read
};

// The main window: a frameless, shaped window drawn from the skin's pictures, carrying every
// control of the player. Its handlers only wire events to the player's rules, through the player's
// one command path (PlayerCommands).
class TForm1 : public QWidget, public MainWindowView, public PlayerWindow {
public:
    struct Parts {
        PlayerState& state;
        MediaDevice& device;
        PositionStore& store;
        Playlist& playlist;
        WaveVolume& volume;
        CdCommandSender& cd;
        PlayerCommands& commands;
    };

    explicit TForm1(Parts parts);
    ~TForm1() override;
    // The display and About windows are made after the main window; handlers run only from then on.
    void AttachWindows(TForm2& form2, TForm3& form3);

    MainWindowDialogs dialogs;

    // The client area inside the emulated frame, and the controls, named by kind and number as the
    // handlers that use them are.
    QWidget* client;
    QWidget* Panel3;
    PictureBox* Image2;
    PictureBox* Image3;
    PictureBox* Image9;
    PictureBox* Image10;
    PictureBox* Image4;
    TimeCodeLabel* Label2;
    TimeCodeLabel* Label3;
    QLabel* Label5;
    SkinButton* BitBtn12;
    SkinButton* BitBtn1;
    SkinButton* BitBtn2;
    SkinButton* BitBtn3;
    SkinButton* BitBtn4;
    SkinButton* BitBtn5;
    SkinButton* BitBtn6;
    SkinButton* BitBtn7;
    SkinButton* BitBtn11;
    PlaylistListBox* ListBox1;
    SkinButton* BitBtn16;
    SkinButton* BitBtn15;
    SkinButton* BitBtn18;
    SkinButton* BitBtn19;
    QWidget* menu;
    PictureBox* Image5;
    SkinButton* BitBtn8;
    SkinButton* BitBtn99;
    SkinButton* BitBtn17;
    // While dropped folders are walked, how many sound files the walk has found so far.
    QLabel* WalkLabel;
    QMenu* PopupMenu1;
    QAction* Delete1;
    TickTimer* Timer1;

    // Handlers.
    void FormCreate();
    void FormResize();
    void FormCloseQuery();
    void FormKeyPress(const QString& text);
    void FormDropFiles(const std::vector<std::string>& paths);
    // Timer1's handler: the player's tick.
    void Timer1Timer();
    void BitBtn12Click();
    void BitBtn17Click();
    void BitBtn18Click();
    void BitBtn19Click();
    void BitBtn99Click();

    // MainWindowView
    int OuterLeft() const override { return x(); }
    int OuterTop() const override { return y(); }
    int OuterWidth() const override { return width(); }
    void MoveTo(int outerLeft, int outerTop) override { move(outerLeft, outerTop); }
    void SetCaption(const std::string& text) override;
    int TitleLabelWidth() const override { return Label5->width(); }
    void SetTitleLabelLeft(int left) override;
    void SetTitleLabelCaption(const std::string& text) override;
    void SetPositionLabel(const std::string& text) override;
    void SetLengthLabel(const std::string& text) override;
    int SeekThumbLeft() const override { return Image4->x(); }
    void SetSeekThumbLeft(int left) override;
    int SeekThumbWidth() const override { return Image4->width(); }
    int VolumeThumbLeft() const override { return Image10->x(); }
    void SetVolumeThumbLeft(int left) override;
    int VolumeThumbWidth() const override { return Image10->width(); }
    int CursorScreenX() const override;
    bool ReadServedPlaylist(int index, const std::string& address) override;

    // PlayerWindow
    void PaintOnceAfter(const std::function<void()>& tick) override;
    void PaceTick(bool busy, bool onlyPlayback) override;
    // Files from outside the window (the command line, a second start, the desktop's media
    // controls): taken as a drop of the same paths (a playlist among them read for its entries),
    // and the window comes to the front.
    void OpenFiles(const std::vector<std::string>& paths) override;
    // Files from outside in several calls that came in a row (OpenUri, a file a call): each
    // call's files listed in turn and only the last call's played, as the calls one by one would
    // leave the player.
    void OpenFilesInTurn(const std::vector<std::vector<std::string>>& drops) override;
    void BringToFront() override;
    void CloseWindow() override { close(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Ctrl+V: the clipboard's paths or addresses, appended and the first played.
    void PasteEntries();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void WireHandlers();
    void ShapeButtons();
    void NameControls();
    // Both sliders' values to screen readers (SliderAccessible.cpp).
    void ExposeSliders();
    void StartWindowDrag(QWidget* panel);
    // A part of what a folder walk found, on the user-interface thread: the first part of a
    // hand-over is dropped, the later ones appended; Later while the device waits.
    FolderWalkQueue::PartTaken TakeWalkedPart(std::vector<std::string>& part, bool first);
    void ShowWalk(bool busy, std::size_t found);
    // The errors of the playlists a hand-over named, each in a box of its own.
    void TellAfterTheDrop(const std::vector<std::exception_ptr>& problems);
    // Entries whose playlists are read, to the drop's rules (a folder among them walked first). A
    // station's link its server says is a playlist is read when the tick meets its break
    // (ReadServedPlaylist).
    void DropEntries(const std::vector<std::string>& paths, const StationTitles& titles);
    // A time code's new text: while a tick runs, what it changed is kept for the tick's one repaint.
    void SetTimeCode(TimeCodeLabel* label, const QString& text);
    // The tick's one repaint when the thumb moved or a time code was sized anew: those places and
    // the time codes' cells.
    void RepaintPanelNow();

    Parts parts_;
    PlayerCommands& commands_;
    // While a tick runs (PaintOnceAfter): how deep, the cells of each time code it changed, and
    // whether it moved the seek thumb.
    int tickPaintHolds_ = 0;
    std::array<std::pair<TimeCodeLabel*, QRect>, 2> tickCells_{};
    // What else of Panel3 the tick changed: where the seek thumb stood and stands, where a time
    // code sized anew stood and stands.
    QRegion tickPanelArea_;
    // What the title label was last given, as the rules wrote it.
    std::string titleCaption_;
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    // The player's other windows that Minimize took with this one, to bring back with it.
    std::vector<QPointer<QWidget>> minimizedWithMe_;
    // Last: the walk's thread calls back into the window, so it ends first.
    std::unique_ptr<FolderWalkQueue> walks_;
    // The titles the playlists of the hand-overs being walked give their stations.
    StationTitles walkTitles_;
    std::unique_ptr<StationPlaylists> stations_;
};

}  // namespace rorizu::ui
