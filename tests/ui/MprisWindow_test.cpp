#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "WindowDriving.h"
#include "app/Mpris.h"
#include "app/PlayerController.h"

// What the window's own buttons and the tick change reaches the desktop's media controls: the
// player's MPRIS object published on the test set-up's private session bus, watched from outside by
// gdbus, as a panel applet watches it.

namespace rorizu {
namespace {

using test::PumpUntil;
using test::WindowFixture;

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.rorizu");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// gdbus watching everything the player's name sends.
class BusWatch {
public:
    BusWatch()
    {
        watch_.setProcessChannelMode(QProcess::MergedChannels);
        watch_.start(QStringLiteral("gdbus"),
                     {QStringLiteral("monitor"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      QStringLiteral("org.mpris.MediaPlayer2.rorizu")});
    }
    ~BusWatch()
    {
        watch_.kill();
        watch_.waitForFinished(5000);
    }
    bool Started()
    {
        return PumpUntil([&] { return Seen(QStringLiteral("Monitoring")); }, 10000);
    }
    bool Seen(const QString& text)
    {
        out_ += QString::fromUtf8(watch_.readAll());
        return out_.contains(text);
    }
    std::string Text() const { return out_.toStdString(); }

private:
    QProcess watch_;
    QString out_;
};

TEST(MprisWindow, WhatTheWindowsButtonsChangeIsToldAndAJumpIsASeek)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    MprisService mpris(*w.app);
    ASSERT_TRUE(mpris.Publish());
    BusWatch watch;
    ASSERT_TRUE(watch.Started()) << watch.Text();

    test::OpenThroughDialog(w, "/m/a.wav", test::FakeMediaDevice::Medium{60000});
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("'PlaybackStatus': <'Playing'>")); }, 10000))
        << watch.Text();
    EXPECT_TRUE(watch.Seen(QStringLiteral("'xesam:title': <'a.wav'>"))) << watch.Text();
    EXPECT_TRUE(watch.Seen(QStringLiteral("'mpris:length': <int64 60000000>"))) << watch.Text();

    // The Pause button: told as Paused. Play: Playing again.
    QTest::mouseClick(f1.BitBtn3, Qt::LeftButton, {}, f1.BitBtn3->rect().center());
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("'PlaybackStatus': <'Paused'>")); }, 10000))
        << watch.Text();
    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton, {}, f1.BitBtn1->rect().center());
    PumpUntil([] { return false; }, 300);

    // Played on for 20 s, then To start: the position jumped back within the track, a seek.
    w.device->Advance(20000);
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(watch.Seen(QStringLiteral("Seeked (int64 0,)")));
    QTest::mouseClick(f1.BitBtn6, Qt::LeftButton, {}, f1.BitBtn6->rect().center());
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("Player.Seeked (int64 0,)")); }, 10000))
        << watch.Text();

    // A volume set from outside is told, as the slider shows it.
    w.volume->value = 0x80008000u;
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("'Volume': <0.5")); }, 10000)) << watch.Text();
}

// A client of the player on a connection of its own, as playerctl or a panel applet is: its calls go
// out through the bus daemon and come back in on the player's connection.
class Client {
public:
    Client() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName)) {}
    ~Client() { QDBusConnection::disconnectFromBus(kName); }
    QDBusPendingCall Send(const QString& method, const QVariantList& arguments = {}, const QString& path = kPath,
                          const QString& interface = kPlayer)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
        call.setArguments(arguments);
        return bus_.asyncCall(call, 60000);
    }

private:
    static inline const QString kName = QStringLiteral("rorizu-test-client");
    QDBusConnection bus_;
};

// An object on the player's connection that lives on a thread of its own: a call to it, sent after
// others on one connection, reaches it only once the calls before it wait in the user-interface
// thread's queue. So a test can hold that thread until a burst has all come in, as a flood finds a
// player busy with something else.
class QueueMark : public QDBusVirtualObject {
public:
    static inline const QString kMarkPath = QStringLiteral("/io/github/rorizu/Test/QueueMark");

    QueueMark()
    {
        thread_.start();
        moveToThread(&thread_);
        registered_ = QDBusConnection::sessionBus().registerVirtualObject(kMarkPath, this);
    }
    ~QueueMark() override
    {
        QDBusConnection::sessionBus().unregisterObject(kMarkPath);
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        connection.send(message.createReply());
        {
            std::lock_guard lock(mutex_);
            ++reached_;
        }
        wake_.notify_all();
        return true;
    }

    // Sends the calls one after another without waiting, then holds this (the user-interface)
    // thread until all of them wait in its queue. Their answers are the pending calls.
    std::vector<QDBusPendingCall> Burst(Client& client, const std::vector<std::pair<QString, QVariantList>>& calls)
    {
        // A connection's first messages wait for the event loop (Qt lets it dispatch only once the
        // loop has run): one mark with the loop running first.
        const int before = Reached();
        Mark(client);
        EXPECT_TRUE(PumpUntil([&] { return Reached() > before; }, 20000)) << "the mark did not come";

        std::vector<QDBusPendingCall> sent;
        for (const auto& [method, arguments] : calls) sent.push_back(client.Send(method, arguments));
        const int marked = Reached();
        Mark(client);
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(wake_.wait_for(lock, std::chrono::seconds(20), [&] { return reached_ > marked; }))
            << "the mark did not come after the burst";
        return sent;
    }

private:
    int Reached()
    {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    static void Mark(Client& client)
    {
        client.Send(QStringLiteral("Mark"), {}, kMarkPath, QStringLiteral("io.github.rorizu.Test"));
    }

    QThread thread_;
    bool registered_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    int reached_ = 0;
};

bool AllAnswered(const std::vector<QDBusPendingCall>& calls)
{
    return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
}

QString Url(const std::string& path)
{
    return QStringLiteral("file://") + QString::fromStdString(path);
}

using Calls = std::vector<std::pair<QString, QVariantList>>;

Calls Repeated(int times, const QString& method, const QVariantList& arguments = {})
{
    return Calls(static_cast<std::size_t>(times), {method, arguments});
}

Calls operator+(Calls a, const Calls& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Calls that come in faster than the player runs them: those that supersede each other come to one
// (Next and Previous to their net count, OpenUri to every file listed and the last played, Seek to
// the sum of its offsets, SetPosition to the last), and every other keeps its place among them. Each
// is answered, and the device opens only what the player ends on.
TEST(MprisWindow, CallsInARowComeToOneCommandEachAndKeepTheirOrder)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
    constexpr qlonglong kSecond = 1'000'000;
    const auto seek = [](qlonglong us) { return Calls{{QStringLiteral("Seek"), {us}}}; };
    const auto open = [](int from, int count) {
        Calls calls;
        for (int i = from; i < from + count; ++i)
            calls.push_back({QStringLiteral("OpenUri"), {Url("/f/" + std::to_string(i) + ".wav")}});
        return calls;
    };
    const QString next = QStringLiteral("Next"), previous = QStringLiteral("Previous");
    struct Case {
        const char* name;
        std::function<Calls(const QString& trackId)> calls;
        int entry;  // of /m/0.wav ... /m/4.wav and then what OpenUri listed
        MediaMode mode;
        std::size_t opens;
        std::int32_t positionMs;
        int seeks = -1;  // the device's SetPosition calls, where the case is about seeks
    };
    const Case cases[] = {
        {"203 Next", [&](const QString&) { return Repeated(203, next); }, 3, MediaMode::Playing, 1, 0},
        {"7 Previous", [&](const QString&) { return Repeated(7, previous); }, 3, MediaMode::Playing, 1, 0},
        {"Pause, 6 Next, Stop: in that order",
         [&](const QString&) {
             return Repeated(1, QStringLiteral("Pause")) + Repeated(6, next) + Repeated(1, QStringLiteral("Stop"));
         },
         1, MediaMode::Stopped, 1, 0},
        {"4 Next, Stop, 2 Previous",
         [&](const QString&) {
             return Repeated(4, next) + Repeated(1, QStringLiteral("Stop")) + Repeated(2, previous);
         },
         2, MediaMode::Playing, 2, 0},
        {"300 OpenUri", [&](const QString&) { return open(0, 300); }, 5 + 299, MediaMode::Playing, 1, 0},
        {"2 OpenUri, 2 Next", [&](const QString&) { return open(0, 2) + Repeated(2, next); }, 1, MediaMode::Playing, 2,
         0},
        {"25 Seek of a second", [&](const QString&) { return Repeated(25, QStringLiteral("Seek"), {kSecond}); }, 0,
         MediaMode::Playing, 0, 25000, 1},
        {"Seek on 30 s, back 100 s: the start",
         [&](const QString&) { return Repeated(3, QStringLiteral("Seek"), {10 * kSecond}) + seek(-100 * kSecond); }, 0,
         MediaMode::Playing, 0, 0, 1},
        {"3 SetPosition: the last",
         [&](const QString& track) {
             Calls calls;
             for (const qlonglong s : {10, 40, 20})
                 calls.push_back(
                     {QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), s * kSecond}});
             return calls;
         },
         0, MediaMode::Playing, 0, 20000, 1},
        {"Seeks past the end: the next entry",
         [&](const QString&) { return Repeated(2, QStringLiteral("Seek"), {50 * kSecond}); }, 1, MediaMode::Playing, 1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w;
        std::vector<std::string> paths;
        for (int i = 0; i < 5; ++i) paths.push_back("/m/" + std::to_string(i) + ".wav");
        for (int i = 0; i < 300; ++i) w.device->AddMedium("/f/" + std::to_string(i) + ".wav", {60000});
        for (const std::string& path : paths) w.device->AddMedium(path, {60000});
        w.form1().OpenFiles(paths);
        ASSERT_EQ(w.device->Mode(), MediaMode::Playing);
        MprisService mpris(*w.app);
        ASSERT_TRUE(mpris.Publish());
        Client client;
        QueueMark mark;
        ASSERT_TRUE(mark.registered());

        const Calls calls = c.calls(mpris.TrackId().path());
        for (const auto& [method, arguments] : calls)
            if (method == QStringLiteral("OpenUri")) paths.push_back(arguments.front().toString().mid(7).toStdString());
        const std::size_t callsBefore = w.device->calls.size();
        const std::vector<QDBusPendingCall> answers = mark.Burst(client, calls);
        EXPECT_TRUE(PumpUntil([&] { return AllAnswered(answers); }, 20000));
        for (const QDBusPendingCall& answer : answers)
            EXPECT_FALSE(answer.isError()) << answer.error().message().toStdString();
        EXPECT_TRUE(PumpUntil(
            [&] {
                return w.app->playlist.ItemIndex() == c.entry && w.device->Mode() == c.mode &&
                       w.app->store.Position() == c.positionMs;
            },
            10000))
            << "entry " << w.app->playlist.ItemIndex() << ", mode " << int(w.device->Mode()) << ", at "
            << w.app->store.Position() << " ms";
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(w.app->playlist.Paths(), paths);
        EXPECT_EQ(w.app->state.CurrentTrackPath, paths[static_cast<std::size_t>(c.entry)]);
        const auto seen = test::CallsSince(w, callsBefore);
        EXPECT_EQ(static_cast<std::size_t>(std::count(seen.begin(), seen.end(), "Open")), c.opens);
        if (c.seeks >= 0) {
            EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                                    [](const std::string& call) { return call.rfind("SetPosition", 0) == 0; }),
                      c.seeks);
        }
        EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QLatin1Char('\n')).toStdString();
    }
}

// The window and the desktop share one command path: while the user's Open waits on the device (a
// slow preroll), an OpenUri that comes in over the bus and a click on the window's Stop button are
// both held by the one controller, and run after the open, in the order they came. None of them
// reaches the device inside the open, and what a held command was given outlives the call that
// gave it.
TEST(MprisWindow, ACallAndAClickWhileAnOpenWaitsRunAfterItInTheirOrder)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    for (const char* path : {"/m/a.wav", "/m/b.wav", "/m/c.wav"}) w.device->AddMedium(path, {60000});
    f1.OpenFiles({"/m/a.wav"});
    ASSERT_EQ(w.device->Mode(), MediaMode::Playing);
    MprisService mpris(*w.app);
    ASSERT_TRUE(mpris.Publish());
    Client client;
    // A connection's first messages wait for the event loop: one call answered first.
    QDBusPendingCall first = client.Send(QStringLiteral("Get"), {kPlayer, QStringLiteral("PlaybackStatus")}, kPath,
                                         QStringLiteral("org.freedesktop.DBus.Properties"));
    ASSERT_TRUE(PumpUntil([&] { return first.isFinished(); }, 20000));
    PlayerController& controller = *w.app->controller;

    // The open of b.wav waits until the call has come in and is held, and then a click on Stop has
    // reached the window: delivered from inside the wait, as anything the window takes while the
    // device waits is.
    std::optional<QDBusPendingCall> call;
    bool clickPosted = false, clicked = false, gaveUp = false;
    std::size_t heldAtOnce = 0;
    QElapsedTimer waited;
    w.device->whileOpening = [&] {
        // Only the user's open waits; one run inside it (a broken player) opens at once.
        if (w.device->FileName() != "/m/b.wav" || clicked) return false;
        if (!waited.isValid()) {
            waited.start();
            call.emplace(client.Send(QStringLiteral("OpenUri"), {Url("/m/c.wav")}));
        }
        // Bounded only so that a broken player fails the test instead of hanging it.
        if (waited.elapsed() > 20000) {
            gaveUp = true;
            return false;
        }
        if (controller.HandlersWaiting() > 0 && !clickPosted) {
            clickPosted = true;
            QMetaObject::invokeMethod(
                &f1,
                [&] {
                    QTest::mouseClick(f1.BitBtn2, Qt::LeftButton, {}, f1.BitBtn2->rect().center());
                    heldAtOnce = controller.HandlersWaiting();
                    clicked = true;
                },
                Qt::QueuedConnection);
        }
        QThread::msleep(2);
        return true;
    };
    const std::size_t callsBefore = w.device->calls.size();
    test::OpenThroughDialog(w, "/m/b.wav", std::nullopt);
    w.device->whileOpening = nullptr;
    ASSERT_FALSE(gaveUp) << "the call and the click did not both come in while the open waited; answered: "
                         << (call && call->isFinished()) << ", held: " << controller.HandlersWaiting();
    EXPECT_EQ(heldAtOnce, 2u) << "the call and the click wait in the one controller";
    ASSERT_TRUE(call.has_value()) << "the open did not wait";
    EXPECT_TRUE(PumpUntil([&] { return call->isFinished(); }, 20000));
    EXPECT_FALSE(call->isError()) << call->error().message().toStdString();

    // The open, then the call's open of c.wav, then the click's stop: c.wav listed, loaded, stopped.
    EXPECT_TRUE(PumpUntil([&] { return w.device->Mode() == MediaMode::Stopped; }, 10000));
    EXPECT_EQ(w.app->playlist.Paths(), (std::vector<std::string>{"/m/a.wav", "/m/b.wav", "/m/c.wav"}));
    EXPECT_EQ(w.app->state.CurrentTrackPath, "/m/c.wav");
    const auto seen = test::CallsSince(w, callsBefore);
    std::string log;
    for (const std::string& c : seen) log += c + "; ";
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& c) { return c.find("inside Open") != std::string::npos; }),
              0)
        << log;
    const auto lastOpen = std::find(seen.rbegin(), seen.rend(), "Open");
    ASSERT_EQ(std::count(seen.begin(), seen.end(), "Open"), 2) << log;
    EXPECT_NE(std::find(seen.rbegin(), lastOpen, "Stop"), lastOpen) << "no Stop after the last open: " << log;
    EXPECT_TRUE(w.errors.isEmpty()) << w.errors.join(QLatin1Char('\n')).toStdString();
}

// OpenUri of a file that is not there: the client has its answer before the error box comes up,
// not when the user closes it (a box that waited inside the call left the client to its time-out).
TEST(MprisWindow, ACallIsAnsweredBeforeTheErrorBoxOfItsCommand)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    WindowFixture w;
    MprisService mpris(*w.app);
    ASSERT_TRUE(mpris.Publish());
    Client client;
    QDBusPendingCall call = client.Send(QStringLiteral("OpenUri"), {Url("/m/missing.wav")});
    QStringList shown;
    bool answeredFirst = false;
    ui::SetErrorBoxSinkForTests([&](const QString& text) {
        shown << text;
        // The box's own loop runs events while it is up, until the user closes it.
        answeredFirst = PumpUntil([&] { return call.isFinished(); }, 5000);
    });
    EXPECT_TRUE(PumpUntil([&] { return !shown.isEmpty(); }, 10000)) << "no error box";
    EXPECT_TRUE(answeredFirst) << "the call waited for the box";
    EXPECT_TRUE(call.isFinished() && !call.isError()) << call.error().message().toStdString();
    EXPECT_EQ(shown.size(), 1);
    if (!shown.isEmpty()) {
        EXPECT_TRUE(shown.front().contains(QStringLiteral("/m/missing.wav"))) << shown.front().toStdString();
    }
}

// A held Forward from rest moves the position a step each tick with nothing playing: each step is
// a move playing would not have made, however small, and the clients are told where it stands.
// Played on, the position is no seek; a small jump while playing (a held Back's step) is one.
TEST(MprisWindow, AScanFromRestIsToldStepByStepAsSeeks)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no session bus: the test set-up starts a private one (scripts/dbus-up.sh)";
    WindowFixture w;
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    MprisService mpris(*w.app);
    ASSERT_TRUE(mpris.Publish());
    std::vector<qlonglong> seeked;
    QObject::connect(&mpris, &MprisService::Seeked, [&](qlonglong at) { seeked.push_back(at); });
    BusWatch watch;
    ASSERT_TRUE(watch.Started()) << watch.Text();

    test::OpenThroughDialog(w, "/m/a.wav", test::FakeMediaDevice::Medium{60000});
    w.device->Advance(200);
    QTest::mouseClick(f1.BitBtn3, Qt::LeftButton, {}, f1.BitBtn3->rect().center());
    ASSERT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("'PlaybackStatus': <'Paused'>")); }, 10000))
        << watch.Text();
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(seeked.empty()) << "a pause is no seek";

    test::Press(f1.BitBtn5, Qt::LeftButton, f1.BitBtn5->rect().center());
    EXPECT_TRUE(PumpUntil([&] { return w.device->Position() >= 1000; }, 20000)) << w.device->Position();
    test::Release(f1.BitBtn5, Qt::LeftButton, f1.BitBtn5->rect().center());
    const qlonglong restsAt = qlonglong{w.device->Position()} * 1000;
    EXPECT_TRUE(PumpUntil([&] { return !seeked.empty() && seeked.back() == restsAt; }, 10000))
        << "told " << seeked.size() << " seeks, the last at " << (seeked.empty() ? -1 : seeked.back())
        << ", the scan rests at " << restsAt;
    // The bus's own monitor prints it some time after the service sent it.
    EXPECT_TRUE(PumpUntil([&] { return watch.Seen(QStringLiteral("Player.Seeked (int64 %1,)").arg(restsAt)); }, 10000))
        << watch.Text();
    // Every step was told (each tick's step is 200 ms), not only the last.
    EXPECT_GE(seeked.size(), 3u);

    // Played on from there: no seek however long it plays.
    const std::size_t before = seeked.size();
    QTest::mouseClick(f1.BitBtn1, Qt::LeftButton, {}, f1.BitBtn1->rect().center());
    for (int i = 0; i < 10; ++i) {
        w.device->Advance(100);
        PumpUntil([] { return false; }, 60);
    }
    EXPECT_EQ(seeked.size(), before) << "playing on is no seek";

    // Back held while playing: each step goes back a second, against the clock: seeks.
    test::Press(f1.BitBtn4, Qt::LeftButton, f1.BitBtn4->rect().center());
    PumpUntil([&] { return seeked.size() > before; }, 10000);
    test::Release(f1.BitBtn4, Qt::LeftButton, f1.BitBtn4->rect().center());
    EXPECT_GT(seeked.size(), before) << "a held Back while playing was not told";
}

}  // namespace
}  // namespace rorizu
