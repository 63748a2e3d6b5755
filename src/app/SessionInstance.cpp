#include "app/SessionInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTimer>

namespace rorizu {

namespace {

const QString kService = QStringLiteral("io.github.rorizu.Player");
const QString kPath = QStringLiteral("/io/github/rorizu/Player");
const QString kInterface = QStringLiteral("io.github.rorizu.Player");
// The running player answers at once and does the work afterwards; a player that cannot answer
// in this time is stuck, and this start plays on its own instead.
constexpr int kHandOverTimeoutMs = 10000;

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

    // The object goes up before the name is taken, so a call that arrives as soon as the name is
    // ours finds it; calls wait for the event loop, and the player is built by then.
    registered_ = bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);

    QByteArrayList paths;
    for (const std::string& file : files) paths << QByteArray::fromStdString(file);

    // Twice: the player that owned the name may end between our claim and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim = bus.interface()->registerService(
            kService, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (claim.isValid() && claim.value() == QDBusConnectionInterface::ServiceRegistered) return Role::First;

        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, kInterface, paths.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
        if (!paths.isEmpty()) call << QVariant::fromValue(paths);
        const QDBusMessage answer = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage) return Role::HandedOver;
    }
    if (registered_) bus.unregisterObject(kPath);
    registered_ = false;
    return Role::Alone;
}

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
