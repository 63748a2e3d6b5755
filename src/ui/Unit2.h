#pragma once
#include <QWidget>
#include <functional>

#include "platform/MediaDevice.h"
#include "playback/MainWindowView.h"

namespace rorizu::ui {

// The display window: receives the picture of video files, and is never shown. The player keeps
// its size and place beside the main window all the same.
class TForm2 : public QWidget, public DisplayWindow, public DisplayTarget {
public:
    TForm2();

    // DisplayWindow
    int Left() const override { return x(); }
    int Top() const override { return y(); }
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    void SetLeft(int left) override { move(left, y()); }
    void SetTop(int top) override { move(x(), top); }
    void SetSize(int w, int h) override;

    // FormClick gives the focus back to the main window.
    std::function<void()> OnFormClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace rorizu::ui
