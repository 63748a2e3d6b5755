#include "playback/TrackLoading.h"

#include "playback/CueEntries.h"
#include "playback/Rounding.h"
#include "playback/ShownName.h"
#include "playlist/WebAddress.h"

namespace rorizu {

int SizeAtZoom(int size, int zoomPercent)
{
    // Multiplied in 64 bits so a large size cannot overflow. 45 at 90 % is 40.5, rounded to 40.
    return static_cast<int>(RoundHalfEven(static_cast<std::int64_t>(size) * zoomPercent / 100.0));
}

namespace {

bool TooBigForVideoBox(const DisplayWindow& d)
{
    return d.Width() > VideoBox::kWidth || d.Height() > VideoBox::kHeight;
}

// The title the list gives a station being loaded: that of its entry when it is the current one
// (a double-click, the advance, Previous), the one it had when it is loaded again; none for a file.
std::string StationTitleToLoad(const Player& p, const std::string& path)
{
    if (!IsWebAddress(path)) return {};
    const int current = p.playlist.ItemIndex();
    if (current >= 0 && p.playlist.Path(current) == path) return ListedStationTitle(p.playlist.Shown(current), path);
    if (path == p.state.CurrentTrackPath) return p.state.CurrentStationTitle;
    return {};
}

void MakeLoaded(Player& p, const std::string& path, bool openDevice, std::string stationTitle)
{
    // A load is a fresh start for the advance over broken entries (it counts its own failures).
    p.state.AdvanceOpenFailed = 0;
    p.state.AdvanceFailuresInARow = 0;
    // The user's pause was of the track before. Left set, it would keep this one's end from being
    // taken as an end: the list would stop part-way, at whatever position the last tick stored.
    p.state.UserPaused = 0;
    ++p.state.LoadCount;
    p.state.OutputUnavailable = 0;
    p.state.AwaitingServedPlaylist = 0;
    p.state.BaseZoomPercent = 100;
    p.state.ZoomPercent = p.state.BaseZoomPercent;
    if (openDevice) p.device.Close();
    p.state.CurrentTrackPath = path;
    p.state.CurrentStationTitle = std::move(stationTitle);
    const std::string shown =
        p.state.CurrentStationTitle.empty() ? EntryShownName(path, ShownName) : p.state.CurrentStationTitle;
    p.state.CurrentTrackTitle = shown + " - Rorizu Player";
    p.view.SetCaption(shown);
    p.device.SetFileName(path);
    p.device.SetDisplay(p.displayTarget);
    if (openDevice) {
        try {
            p.device.Open();
        } catch (const EMCIDeviceError& error) {
            if (error.Kind() == DeviceErrorKind::Output) p.state.OutputUnavailable = 1;
            throw;
        }
    }
    FitDisplay(p);
    PlaceDisplay(p);
    ApplyDisplayRect(p);
}

}  // namespace

void LoadTrack(Player& p, const std::string& path)
{
    MakeLoaded(p, path, true, StationTitleToLoad(p, path));
}

void LoadTrack(Player& p, const std::string& path, const std::string& stationTitle)
{
    MakeLoaded(p, path, true, IsWebAddress(path) ? stationTitle : std::string());
}

void TakeOverTrack(Player& p, const std::string& path)
{
    MakeLoaded(p, path, false, StationTitleToLoad(p, path));
}

void FitDisplay(Player& p)
{
    DisplayRect rect;
    p.device.GetDisplayRect(rect);
    p.display.SetSize(SizeAtZoom(rect.width, p.state.ZoomPercent), SizeAtZoom(rect.height, p.state.ZoomPercent));
    // Taken before shrinking, at the 100 % a load has just set; RefitDisplay starts from these
    // sizes.
    p.state.NaturalWidth = p.display.Width();
    p.state.NaturalHeight = p.display.Height();
    while (TooBigForVideoBox(p.display)) {
        --p.state.ZoomPercent;
        // Scaled from the device's rectangle, so rounding doesn't build up: 320 x 240 stops at 12
        // % as 38 x 29, since 13 % is 42 wide. At 0 % the window is 0 x 0, which ends the loop.
        p.display.SetSize(SizeAtZoom(rect.width, p.state.ZoomPercent), SizeAtZoom(rect.height, p.state.ZoomPercent));
    }
}

void PlaceDisplay(Player& p)
{
    // With the outer left at 100 and a width of 38: 20 + 100 + 296 - 19 + 4 = 401.
    p.display.SetLeft(HalfRounded(VideoBox::kWidth) + p.view.OuterLeft() + VideoBox::kLeft -
                      HalfRounded(p.display.Width()) + 4);
    p.display.SetTop(HalfRounded(VideoBox::kHeight) + p.view.OuterTop() + VideoBox::kTop -
                     HalfRounded(p.display.Height()) + 42);
}

void ApplyDisplayRect(Player& p)
{
    p.device.SetDisplayRect({0, 0, p.display.Width(), p.display.Height()});
}

void RefitDisplay(Player& p)
{
    auto& s = p.state;
    s.ZoomPercent = s.BaseZoomPercent;
    p.display.SetSize(SizeAtZoom(s.NaturalWidth, s.ZoomPercent), SizeAtZoom(s.NaturalHeight, s.ZoomPercent));
    ApplyDisplayRect(p);
    // Decided once, because the mode changes with the first Pause.
    const bool pauseAround = p.device.Mode() == MediaMode::Playing && s.NaturalWidth < 32000;
    if (pauseAround) p.device.Pause();
    while (TooBigForVideoBox(p.display)) {
        --s.ZoomPercent;
        p.display.SetSize(SizeAtZoom(s.NaturalWidth, s.ZoomPercent), SizeAtZoom(s.NaturalHeight, s.ZoomPercent));
    }
    // Pause on a paused device resumes it, as PauseCommand relies on, so this second call lets the
    // track play on.
    if (pauseAround) p.device.Pause();
    PlaceDisplay(p);
    ApplyDisplayRect(p);
}

void OpenFileCommand(Player& p, const std::string& path)
{
    LoadTrack(p, path);
    p.store.SetMax(p.device.Length());
    p.playlist.Append(EntryShownName(path, ShownName), path);
    p.playlist.SetItemIndex(p.playlist.Count() - 1);
    p.store.SetPosition(0);
    p.device.Play();
}

}  // namespace rorizu
