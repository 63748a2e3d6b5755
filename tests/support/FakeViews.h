#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/CdAudio.h"
#include "platform/WaveVolume.h"
#include "playback/MainWindowView.h"

namespace rorizu::test {

// The main window as plain fields, at its start places.
struct FakeMainWindow : MainWindowView {
    int left = 100, top = 50, width = 275;
    std::string caption = "Form1";
    int titleLabelWidth = 120, titleLabelLeft = 0;
    std::string titleCaption = "Rorizu Player", positionText = "сейчас", lengthText = "всего";
    int seekThumbLeft = 12, volumeThumbLeft = 35;
    // Set by the test alone, as the interface can only read the pointer's place.
    int cursorScreenX = 0;
    int captionWrites = 0;

    int OuterLeft() const override { return left; }
    int OuterTop() const override { return top; }
    int OuterWidth() const override { return width; }
    void MoveTo(int l, int t) override
    {
        left = l;
        top = t;
    }
    void SetCaption(const std::string& text) override
    {
        caption = text;
        // Counts writes of an unchanged text too, so a test can tell a repeated write from none.
        ++captionWrites;
    }
    int TitleLabelWidth() const override { return titleLabelWidth; }
    void SetTitleLabelLeft(int l) override { titleLabelLeft = l; }
    void SetTitleLabelCaption(const std::string& text) override { titleCaption = text; }
    void SetPositionLabel(const std::string& text) override { positionText = text; }
    void SetLengthLabel(const std::string& text) override { lengthText = text; }
    int SeekThumbLeft() const override { return seekThumbLeft; }
    void SetSeekThumbLeft(int l) override { seekThumbLeft = l; }
    int SeekThumbWidth() const override { return 4; }
    int VolumeThumbLeft() const override { return volumeThumbLeft; }
    void SetVolumeThumbLeft(int l) override { volumeThumbLeft = l; }
    int VolumeThumbWidth() const override { return 6; }
    int CursorScreenX() const override { return cursorScreenX; }

    // The served playlists the rules asked the window to read, entry and address; what it answers.
    std::vector<std::pair<int, std::string>> servedPlaylistsAsked;
    bool readsServedPlaylists = true;
    bool ReadServedPlaylist(int index, const std::string& address) override
    {
        servedPlaylistsAsked.emplace_back(index, address);
        return readsServedPlaylists;
    }
};

// The display window at its first place and size, as the window is built.
struct FakeDisplayWindow : DisplayWindow {
    int left = 372, top = 203, width = 185, height = 155;
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetLeft(int l) override { left = l; }
    void SetTop(int t) override { top = t; }
    void SetSize(int w, int h) override
    {
        width = w;
        height = h;
    }
};

// A volume that keeps what is written, or has no control at all.
struct FakeWaveVolume : WaveVolume {
    // Changes only the answer of HasVolumeControl(); Read() and Write() work either way, so a
    // write made without a control still shows in `writes`.
    bool control = true;
    std::uint32_t value = 0;
    int writes = 0;
    bool HasVolumeControl() override { return control; }
    std::uint32_t Read() override { return value; }
    void Write(std::uint32_t v) override
    {
        value = v;
        ++writes;
    }
};

// Records the CD commands sent; answers with `result`.
struct FakeCdSender : CdCommandSender {
    std::vector<std::string> sent;
    // Every command gets this same answer until the test changes it.
    int result = 0;
    int Send(std::string_view command) override
    {
        // Stored as a string of its own, because the view may point at text that is gone after the
        // call.
        sent.emplace_back(command);
        return result;
    }
};

}  // namespace rorizu::test
