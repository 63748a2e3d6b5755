#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

namespace rorizu::ui {

// Timer1. It asks for a tick every `Interval` ms, and gets one at the pace the platform allows
// (see TickPacer): a screen refresh while something moves, once a second while nothing does.
class TickTimer : public QObject {
public:
    explicit TickTimer(QObject* parent);

    void SetInterval(int ms);
    int Interval() const { return interval_; }
    // Called after every tick with whether anything moves, and whether that is playback alone, to
    // set the pace of the next ones.
    void SetBusy(bool busy, bool onlyPlayback = false);
    int EffectiveInterval() const { return timer_.interval(); }
    void Start() { timer_.start(); }

    std::function<void()> OnTimer;

private:
    void Apply();

    QTimer timer_;
    int interval_ = 1;
    bool busy_ = true;
    bool onlyPlayback_ = false;
};

}  // namespace rorizu::ui
