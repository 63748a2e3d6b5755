#pragma once
#include <string>

namespace rorizu {

// What the rules see and move of the main window. Texts are 8-bit byte strings; the window decodes
// them with the file-system encoding when it shows them. Geometry is in outer coordinates: left and
// top of the outer frame on the screen; positions within the body panel for the controls.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;

    virtual int OuterLeft() const = 0;
    virtual int OuterTop() const = 0;
    virtual int OuterWidth() const = 0;
    virtual void MoveTo(int outerLeft, int outerTop) = 0;
    virtual void SetCaption(const std::string& text) = 0;

    // Label5, the title label at the bottom of the body; it sizes itself to its caption.
    virtual int TitleLabelWidth() const = 0;
    virtual void SetTitleLabelLeft(int left) = 0;
    virtual void SetTitleLabelCaption(const std::string& text) = 0;
    // Label2 and Label3, the position and length time codes.
    virtual void SetPositionLabel(const std::string& text) = 0;
    virtual void SetLengthLabel(const std::string& text) = 0;

    // Image4, the seek thumb, and Image10, the volume thumb.
    virtual int SeekThumbLeft() const = 0;
    virtual void SetSeekThumbLeft(int left) = 0;
    virtual int SeekThumbWidth() const = 0;
    virtual int VolumeThumbLeft() const = 0;
    virtual void SetVolumeThumbLeft(int left) = 0;
    virtual int VolumeThumbWidth() const = 0;

    // The pointer's position on the screen (x).
    virtual int CursorScreenX() const = 0;

    // Entry `index`, the station at `address`, turned out to be served as a station's playlist: the
    // window reads it off this thread and puts its stations in the entry's place
    // (PutStationsInPlace). False when it will not: the address came from a playlist read from
    // the network (one that lists itself would be read for ever), or the window reads none.
    virtual bool ReadServedPlaylist(int index, const std::string& address) = 0;
};

// The hidden display window that receives the picture of video files. It has no border, so its
// client area is the whole window.
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
    // Takes the size exactly, 0 x 0 included.
    virtual void SetSize(int width, int height) = 0;
};

}  // namespace rorizu
