#pragma once
#include <QByteArrayList>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

namespace rorizu {

// One player per desktop session. The first start owns the name io.github.rorizu.Player on the
// session bus; a later start hands its files to that player over the bus, or asks it to come to
// the front, and ends. Without a session bus every start stands alone.
class SessionInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.rorizu.Player")

public:
    enum class Role {
        First,       // this process is the session's player
        HandedOver,  // the running player took the files (or came to the front): this one ends
        Alone,       // no session bus answers: a player of its own
    };

    SessionInstance();
    ~SessionInstance() override;

    // Takes the session's name, or hands `files` (paths as bytes) to the player that has it.
    Role Claim(const std::vector<std::string>& files);

    // Called on the user-interface thread when a later start handed over its files, or asked
    // only to be brought to the front. Set once the player is built: calls wait for the event loop.
    std::function<void(std::vector<std::string>)> OnOpen;
    std::function<void()> OnActivate;

public Q_SLOTS:
    // Paths as bytes ("aay"), so that no name is bent by an encoding on the way.
    Q_SCRIPTABLE void Open(const QByteArrayList& files);
    Q_SCRIPTABLE void Activate();

private:
    bool registered_ = false;
};

}  // namespace rorizu
