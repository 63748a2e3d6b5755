#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace rorizu {

// The commands that reach the player from outside the window (the desktop's media controls) wait
// here for the event loop, so that the call that brought one is answered first and what it does (an
// open, an error box) comes after, never inside the call. Commands that supersede each other come
// to one while they wait in a row: Next and Previous to their net count, OpenUri to every file
// listed and the last one played, Seek to the sum of its offsets, SetPosition to the last. Every
// other command keeps its place among them: what waited before it runs first.
//
// Each waiting command runs in a pass of the event loop of its own, so the window answers between
// any two. The last one waiting, when others may yet join it, waits for the calls to pause (or at
// most half a second): a flood then costs one open once it is over, not one in the middle of it
// with the rest of the flood queued behind. A flood that changes kind at every call (Next, Play,
// Next, Play...) runs every one of them in turn, one open each.
class PendingCommands : public QObject {
public:
    // What each kind does when its turn comes; the owner of the player gives them.
    struct Runners {
        // Next and Previous: the first step (+1 or -1) and the net count.
        std::function<void(int firstStep, std::int64_t steps)> steps;
        // OpenUri: the files of each call, in turn.
        std::function<void(const std::vector<std::vector<std::string>>& drops)> drops;
        std::function<void(std::int64_t offsetUs)> seek;
        std::function<void(const std::string& trackId, std::int64_t positionUs)> place;
    };

    explicit PendingCommands(Runners runners);

    void Next();
    void Previous();
    void Open(std::vector<std::string> paths);
    void Seek(std::int64_t offsetUs);
    void SetPosition(std::string trackId, std::int64_t positionUs);
    // Any other command: it runs in its turn, after what waits before it.
    void Then(std::function<void()> command);

    // The commands waiting; those that came to one count once.
    std::size_t Waiting() const { return waiting_.size(); }

private:
    struct Steps {
        int first;
        std::int64_t net;
    };
    struct Drops {
        std::vector<std::vector<std::string>> drops;
    };
    struct Seeks {
        std::int64_t offsetUs;
    };
    struct Place {
        std::string trackId;
        std::int64_t positionUs;
    };
    struct Once {
        std::function<void()> run;
    };
    using Command = std::variant<Steps, Drops, Seeks, Place, Once>;

    // The last command waiting, when it is one of kind T that a new one joins.
    template <class T>
    T* Last()
    {
        return waiting_.empty() ? nullptr : std::get_if<T>(&waiting_.back());
    }
    void Add(Command command);
    void Joined();
    // Asks for the first command's turn: a pass of the event loop, or the end of its wait for
    // others to join it.
    void Wake();
    // How much longer the first command waits for others to join it; 0 when it runs now.
    int SettlingMs() const;
    void RunFirst();

    Runners runners_;
    std::deque<Command> waiting_;
    bool runAsked_ = false;
    QTimer settle_;
    // Since the last command waiting came, and since a call last joined it.
    QElapsedTimer lastCame_, lastJoined_;
};

}  // namespace rorizu
