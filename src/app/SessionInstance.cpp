#include "app/SessionInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

namespace rorizu {

namespace {

const QString kService = QStringLiteral("io.github.rorizu.Player");
const QString kPath = QStringLiteral("/io/github/rorizu/Player");
const QString kInterface = QStringLiteral("io.github.rorizu.Player");
// Of the bound, what is kept for handing the files over once the player said it is ready.
constexpr int kHandOverMs = 500;

int LeftOf(const QDeadlineTimer& deadline, int keep = 0)
{
    return static_cast<int>(std::max<qint64>(1, deadline.remainingTime() - keep));
}

}  // namespace

SessionInstance::SessionInstance()
{
    qDBusRegisterMetaType<QByteArrayList>();
}

SessionInstance::~SessionInstance()
{
    if (registered_) QDBusConnection::sessionBus().unregisterObject(kPath);
}

SessionInstance::Role SessionInstance::Claim(const std::vector<std::string>& files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return Role::Alone;
    const QDeadlineTimer deadline(kClaimBoundMs);

    // The object goes up before the name is taken, so a call that arrives as soon as the name is
    // ours finds it; calls wait for the event loop, and the player is built by then.
    registered_ = bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);

    QByteArrayList paths;
    for (const std::string& file : files) paths << QByteArray::fromStdString(file);

    // Twice: the player that owned the name may end between our claim and our call.
    for (int attempt = 0; attempt < 2 && !deadline.hasExpired(); ++attempt) {
        QDBusConnectionInterface* daemon = bus.interface();
        daemon->setTimeout(LeftOf(deadline));
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim = daemon->registerService(
            kService, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        daemon->setTimeout(-1);
        if (claim.isValid() && claim.value() == QDBusConnectionInterface::ServiceRegistered) return Role::First;

        const QDBusMessage ready =
            bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Ready")), QDBus::Block,
                     LeftOf(deadline, kHandOverMs));
        if (ready.type() == QDBusMessage::ReplyMessage) {
            // To the process that answered, whoever owns the name by now.
            const QString answered = ready.service().isEmpty() ? kService : ready.service();
            QDBusMessage call = QDBusMessage::createMethodCall(
                answered, kPath, kInterface, paths.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
            if (!paths.isEmpty()) call << QVariant::fromValue(paths);
            bus.send(call);
            // The bus takes one connection's messages in order: once it answered this, it holds the
            // call for the player, which gets it even after this process has ended.
            bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
                     QDBus::Block, LeftOf(deadline));
            return Role::HandedOver;
        }
        // Only a player that ended meanwhile is worth another try: the name is free to take now.
        if (ready.errorName() != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")) break;
    }
    if (registered_) bus.unregisterObject(kPath);
    registered_ = false;
    return Role::Alone;
}

void SessionInstance::Ready() {}

void SessionInstance::Open(const QByteArrayList& files)
{
    std::vector<std::string> paths;
    for (const QByteArray& file : files) {
        // A path with a NUL in it names no file; the rest are taken as the command line takes them.
        if (!file.isEmpty() && !file.contains('\0')) paths.push_back(file.toStdString());
    }
    // Answered first, so the starting process can end at once; the drop runs from the loop.
    QTimer::singleShot(0, this, [this, paths = std::move(paths)] {
        if (OnOpen) OnOpen(paths);
    });
}

void SessionInstance::Activate()
{
    QTimer::singleShot(0, this, [this] {
        if (OnActivate) OnActivate();
    });
}

}  // namespace rorizu
