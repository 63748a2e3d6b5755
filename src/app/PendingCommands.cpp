#include "app/PendingCommands.h"

#include <QMetaObject>
#include <algorithm>
#include <type_traits>
#include <utility>

namespace rorizu {

namespace {

// Some 30 years: no track is longer, and a thousand of them still add up inside 64 bits.
constexpr std::int64_t kFarUs = 1'000'000'000'000'000;
// A client that floods sends its calls well under a millisecond apart; a pause this long ends the
// flood. A held media key repeats more slowly, and each of its presses runs as it comes.
constexpr qint64 kPauseMs = 20;
// The longest the first of the calls that come to one waits while more keep coming.
constexpr qint64 kLongestWaitMs = 500;

}  // namespace

PendingCommands::PendingCommands(Runners runners) : runners_(std::move(runners))
{
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, [this] { Wake(); });
}

void PendingCommands::Next()
{
    if (Steps* steps = Last<Steps>()) {
        ++steps->net;
        Joined();
    } else {
        Add(Steps{1, 1});
    }
}

void PendingCommands::Previous()
{
    if (Steps* steps = Last<Steps>()) {
        --steps->net;
        Joined();
    } else {
        Add(Steps{-1, -1});
    }
}

void PendingCommands::Open(std::vector<std::string> paths)
{
    if (Drops* drops = Last<Drops>()) {
        drops->drops.push_back(std::move(paths));
        Joined();
    } else {
        Add(Drops{{std::move(paths)}});
    }
}

void PendingCommands::Seek(std::int64_t offsetUs)
{
    const std::int64_t offset = std::clamp(offsetUs, -kFarUs, kFarUs);
    if (Seeks* seeks = Last<Seeks>()) {
        seeks->offsetUs = std::clamp(seeks->offsetUs + offset, -kFarUs, kFarUs);
        Joined();
    } else {
        Add(Seeks{offset});
    }
}

void PendingCommands::SetPosition(std::string trackId, std::int64_t positionUs)
{
    if (Place* place = Last<Place>()) {
        *place = Place{std::move(trackId), positionUs};
        Joined();
    } else {
        Add(Place{std::move(trackId), positionUs});
    }
}

void PendingCommands::Then(std::function<void()> command)
{
    Add(Once{std::move(command)});
}

void PendingCommands::Add(Command command)
{
    waiting_.push_back(std::move(command));
    lastCame_.start();
    lastJoined_.start();
    // The one before it, if any, can have no more joining it: its turn may come now.
    Wake();
}

void PendingCommands::Joined()
{
    lastJoined_.start();
}

int PendingCommands::SettlingMs() const
{
    if (waiting_.size() != 1 || std::holds_alternative<Once>(waiting_.front())) return 0;
    const qint64 wait = std::min(kPauseMs - lastJoined_.elapsed(), kLongestWaitMs - lastCame_.elapsed());
    return static_cast<int>(std::max<qint64>(wait, 0));
}

void PendingCommands::Wake()
{
    if (waiting_.empty() || runAsked_) return;
    if (const int ms = SettlingMs(); ms > 0) {
        if (!settle_.isActive()) settle_.start(ms);
        return;
    }
    settle_.stop();
    runAsked_ = true;
    QMetaObject::invokeMethod(
        this, [this] { RunFirst(); }, Qt::QueuedConnection);
}

void PendingCommands::RunFirst()
{
    runAsked_ = false;
    if (waiting_.empty()) return;
    Command command = std::move(waiting_.front());
    waiting_.pop_front();
    // The next turn is asked for before this command runs: an error box it shows runs the event
    // loop, and what waits goes on meanwhile, as it does for the window's own commands.
    Wake();
    std::visit(
        [this](auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Steps>)
                runners_.steps(c.first, c.net);
            else if constexpr (std::is_same_v<T, Drops>)
                runners_.drops(c.drops);
            else if constexpr (std::is_same_v<T, Seeks>)
                runners_.seek(c.offsetUs);
            else if constexpr (std::is_same_v<T, Place>)
                runners_.place(c.trackId, c.positionUs);
            else
                c.run();
        },
        command);
}

}  // namespace rorizu
