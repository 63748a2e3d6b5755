#pragma once
#include <QByteArrayList>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace rorizu {

// One player per desktop session. The first start owns the name io.github.rorizu.Player on the
// session bus; a later start hands its files to that player over the bus, or asks it to come to
// the front, and ends. Without a session bus every start stands alone, and so does a start whose
// player does not answer within a bound (stopped, or stuck): it plays its files itself.
//
// A hand-over never plays twice: the later start first asks Ready() and sends Open() or Activate()
// only once that was answered in time; one that had no answer in time plays on its own and sends
// nothing. The decision is the later start's alone: a player that runs again late finds only a
// Ready() that nobody waits for, never files that another player plays already.
class SessionInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.rorizu.Player")

public:
    enum class Role {
        First,       // this process is the session's player
        HandedOver,  // the running player took the files (or came to the front): this one ends
        Alone,       // no session bus, or no answer from its player in time: a player of its own
    };

    // The longest a start waits for the session's player, in all, before it stands alone.
    static constexpr int kClaimBoundMs = 3000;

    SessionInstance();
    ~SessionInstance() override;

    // Takes the session's name, or hands `files` (paths as bytes) to the player that has it.
    Role Claim(const std::vector<std::string>& files);

    // Called on the user-interface thread when a later start handed over its files, or asked
    // only to be brought to the front. Set once the player is built: calls wait for the event loop.
    std::function<void(std::vector<std::string>)> OnOpen;
    std::function<void()> OnActivate;

public Q_SLOTS:
    // Answered as soon as the event loop gets to it: the player is there and takes a hand-over.
    Q_SCRIPTABLE void Ready();
    // Paths as bytes ("aay"), so that no name is bent by an encoding on the way. Answered at once;
    // the drop (or the raise) runs afterwards from the event loop.
    Q_SCRIPTABLE void Open(const QByteArrayList& files);
    Q_SCRIPTABLE void Activate();

private:
    bool registered_ = false;
};

}  // namespace rorizu
