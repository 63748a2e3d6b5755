#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PumpUntil.h"
#include "TestKit.h"

namespace rorizu::test {

inline const QString kMprisService = QStringLiteral("org.mpris.MediaPlayer2.rorizu");
inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kSessionService = QStringLiteral("io.github.rorizu.Player");

inline QString Fixture(const QString& name)
{
    return QString::fromStdString(test::Fixture(name.toStdString()));
}

// A map as it comes off the bus: at the top a QVariantMap, nested in a signal still marshalled.
inline QVariantMap AsMap(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// The program under test: the one this build made, or another (an installed package's) named by
// RORIZU_PLAYER.
inline QString PlayerBinary()
{
    const char* other = std::getenv("RORIZU_PLAYER");
    return QString::fromLocal8Bit(other && *other ? other : RORIZU_PLAYER_BINARY);
}

inline bool OnBus(const QString& service)
{
    const QDBusReply<bool> reply = QDBusConnection::sessionBus().interface()->isServiceRegistered(service);
    return reply.isValid() && reply.value();
}

// The real player, started as a user starts it: the built program, with arguments, in a folder,
// on the test set-up's private session bus and sound server, on Qt's offscreen platform.
class PlayerProcess {
public:
    explicit PlayerProcess(const QStringList& arguments, const QString& folder = QDir::currentPath(),
                           const std::function<void(QProcessEnvironment&)>& environment = {})
        : PlayerProcess(PlayerBinary(), arguments, folder, environment)
    {}
    // The player's process id, which is also its user-interface thread's.
    pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }
    // Through the shell, for arguments that are bytes in no encoding: `script` runs the player as
    // "$RORIZU" with whatever arguments it spells out (printf escapes, say).
    static std::unique_ptr<PlayerProcess> Shell(const QString& script, const QString& folder,
                                                const std::function<void(QProcessEnvironment&)>& environment = {})
    {
        return std::unique_ptr<PlayerProcess>(new PlayerProcess(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, folder, [&](QProcessEnvironment& env) {
                env.insert(QStringLiteral("RORIZU"), PlayerBinary());
                if (environment) environment(env);
            }));
    }

private:
    PlayerProcess(const QString& program, const QStringList& arguments, const QString& folder,
                  const std::function<void(QProcessEnvironment&)>& environment)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (environment) environment(env);
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(folder);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
    }

public:
    ~PlayerProcess()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QProcess& process() { return process_; }
    bool Running() { return process_.state() != QProcess::NotRunning; }
    // Waits for the end, bounded; the exit status, or -1 when it did not end or crashed.
    int Finish(int boundMs = 30000)
    {
        if (process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::NormalExit)
            return process_.exitCode();
        if (!process_.waitForFinished(boundMs) || process_.exitStatus() != QProcess::NormalExit) return -1;
        return process_.exitCode();
    }

private:
    QProcess process_;
};

// Records the player's MPRIS signals as they come.
class MprisSignals : public QObject {
    Q_OBJECT
public:
    MprisSignals()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(kMprisService, kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect(kMprisService, kMprisPath, kPlayerInterface, QStringLiteral("Seeked"), this,
                    SLOT(OnSeeked(qlonglong)));
    }

    // Every value a property was told to take, in order.
    QVariantList Told(const QString& property) const
    {
        QVariantList values;
        for (const QVariantMap& changed : changes)
            if (changed.contains(property)) values << changed.value(property);
        return values;
    }
    bool WasTold(const QString& property, const QVariant& value) const { return Told(property).contains(value); }

    std::vector<QVariantMap> changes;
    std::vector<qlonglong> seeked;

public Q_SLOTS:
    void OnPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == kPlayerInterface) changes.push_back(changed);
    }
    void OnSeeked(qlonglong position) { seeked.push_back(position); }
};

// The player's MPRIS object, as a client sees it.
class Mpris {
public:
    QDBusMessage Call(const QString& method, const QVariantList& arguments = {},
                      const QString& interface = kPlayerInterface)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kMprisService, kMprisPath, interface, method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    }
    QVariant Get(const QString& property, const QString& interface = kPlayerInterface)
    {
        const QDBusMessage reply =
            Call(QStringLiteral("Get"), {interface, property}, QStringLiteral("org.freedesktop.DBus.Properties"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
        // A map arrives still marshalled.
        if (value.canConvert<QDBusArgument>()) return AsMap(value);
        return value;
    }
    bool Set(const QString& property, const QVariant& value)
    {
        const QDBusMessage reply =
            Call(QStringLiteral("Set"), {kPlayerInterface, property, QVariant::fromValue(QDBusVariant(value))},
                 QStringLiteral("org.freedesktop.DBus.Properties"));
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    QString Status() { return Get(QStringLiteral("PlaybackStatus")).toString(); }
    QVariantMap Metadata() { return Get(QStringLiteral("Metadata")).toMap(); }
    QString Url() { return Metadata().value(QStringLiteral("xesam:url")).toString(); }
    QString TrackId() { return Metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(); }
    qlonglong PositionUs() { return Get(QStringLiteral("Position")).toLongLong(); }
};

// The running player's user-interface thread asked over the bus, for a Watchdog: each question is
// a property read, which the player answers on that thread, asked from a thread of this object's
// own so that the test's thread stays free. Before the player is on the bus the bus answers at once.
class BusQuestions {
public:
    BusQuestions() : thread_([this] { Run(); }) {}
    ~BusQuestions()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    BusQuestions(const BusQuestions&) = delete;
    BusQuestions& operator=(const BusQuestions&) = delete;

    void Ask(std::function<void()> answered)
    {
        {
            std::lock_guard lock(mutex_);
            pending_ = std::move(answered);
        }
        wake_.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || pending_; });
            if (stop_) return;
            auto answered = std::exchange(pending_, {});
            lock.unlock();
            QDBusMessage call = QDBusMessage::createMethodCall(
                kMprisService, kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            call << kPlayerInterface << QStringLiteral("PlaybackStatus");
            QDBusConnection::sessionBus().call(call, QDBus::Block, 120000);
            answered();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::function<void()> pending_;
    std::thread thread_;
};

// A file's URI as the player gives it: every byte of the path but the unreserved ones and '/' escaped.
inline QString UrlOf(const QString& path)
{
    return QStringLiteral("file://") + QString::fromLatin1(QFile::encodeName(path).toPercentEncoding("/"));
}

// A folder of its own with the media a test plays under names of its own (links to the fixtures).
class MediaFolder {
public:
    MediaFolder() { EXPECT_TRUE(dir_.isValid()); }
    QString Path() const { return dir_.path(); }
    QString operator()(const QString& name) const { return dir_.filePath(name); }
    QString Link(const QString& name, const QString& fixture) const
    {
        const QString path = dir_.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::link(Fixture(fixture), path)) << path.toStdString();
        return path;
    }

private:
    QTemporaryDir dir_;
};

}  // namespace rorizu::test
