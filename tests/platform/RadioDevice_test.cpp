#include <gtest/gtest.h>

#include <glib.h>
#include <gst/gst.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "DeviceWaits.h"
#include "OwnRadioServers.h"
#include "RadioServers.h"
#include "TestKit.h"
#include "platform/GstMediaDevice.h"
#include "platform/GstStreamNews.h"

// The GStreamer device on a station's stream from the real icecast2 server the test set-up runs
// (scripts/radio-up.sh), and on servers that fail in the ways the network does.

namespace rorizu {
namespace {

using namespace std::chrono_literals;
using test::CommandOutput;
using test::LoopbackSocket;
using test::RadioServers;
using test::WaitUntil;

// Generous: a listener that comes as the server's burst is short takes seconds to sound, and the
// machine is shared. A dead device never gets there.
constexpr auto kBound = 40s;

// Pumps the device, as the tick does, until `done` holds.
bool PumpUntil(GstMediaDevice& device, const std::function<bool()>& done, std::chrono::milliseconds bound = kBound)
{
    return test::PumpDeviceUntil(device, done, bound);
}

// How many listeners icecast counts on a mount, from its own status page.
std::optional<int> Listeners(const RadioServers& servers, const std::string& mount)
{
    const std::optional<std::string> json =
        CommandOutput("curl -sf --max-time 5 " + servers.Icecast() +
                      "/status-json.xsl | python3 -c 'import json,sys; print(sum(s.get(\"listeners\", 0) for s in "
                      "json.load(sys.stdin)[\"icestats\"][\"source\"] if s[\"listenurl\"].endswith(\"" +
                      mount + "\")))'");
    if (!json || json->empty()) return std::nullopt;
    return std::stoi(*json);
}

std::string Unique(const std::string& what)
{
    return what + " " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST(RadioDevice, AStationPlaysWithNoLengthAndTellsTheSongOnAirAsItChanges)
{
    RadioServers servers;
    struct Case {
        const char* name;
        std::string address;
        bool titled;  // icecast's metadata update reaches the listeners of an MP3 mount
    };
    const Case cases[] = {{"MP3", servers.Mp3Stream(), true}, {"Ogg Vorbis", servers.OggStream(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = Unique("First");
        if (c.titled) {
            ASSERT_TRUE(servers.SetTitle("/live.mp3", first));
        }
        GstMediaDevice device;
        device.SetFileName(c.address);
        ASSERT_NO_THROW(device.Open());
        EXPECT_EQ(device.Length(), 0);
        EXPECT_TRUE(device.Stream().live);
        device.Play();
        // The position counts the time listened; no end is met on the way.
        EXPECT_TRUE(PumpUntil(device, [&] { return device.Position() > 1500; })) << device.Position();
        EXPECT_EQ(device.Stream().station, "Rorizu Test FM");
        EXPECT_EQ(device.Length(), 0);
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        EXPECT_FALSE(device.Stream().endedByServer);
        if (c.titled) {
            EXPECT_TRUE(PumpUntil(device, [&] { return device.Stream().title == first; })) << device.Stream().title;
            const std::string second = Unique("Second");
            ASSERT_TRUE(servers.SetTitle("/live.mp3", second));
            EXPECT_TRUE(PumpUntil(device, [&] { return device.Stream().title == second; })) << device.Stream().title;
        }
        // A seek has nowhere to go: it plays on.
        const std::int32_t before = device.Position();
        device.SetPosition(0);
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        EXPECT_TRUE(PumpUntil(device, [&] { return device.Position() > before; }));
        EXPECT_FALSE(device.TakeLastError());
    }
}

// A pause lets go of the connection (the server counts one listener less) and the play after it
// connects anew, live; so does a stop and the play after it.
TEST(RadioDevice, PauseAndStopLetTheServerGoAndPlayConnectsAnew)
{
    RadioServers servers;
    GstMediaDevice device;
    ASSERT_EQ(test::PlayUntilSounded(device, servers.Mp3Stream(), kBound), "");
    const std::optional<int> listening = Listeners(servers, "/live.mp3");
    ASSERT_TRUE(listening);
    ASSERT_GE(*listening, 1);

    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Stop" : "Pause");
        if (stop) {
            device.Stop();
            EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        } else {
            device.Pause();
            EXPECT_EQ(device.Mode(), MediaMode::Paused);
        }
        EXPECT_TRUE(WaitUntil([&] { return Listeners(servers, "/live.mp3") == *listening - 1; }, kBound))
            << "the connection was let go";
        device.Play();
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        EXPECT_TRUE(WaitUntil([&] { return Listeners(servers, "/live.mp3") == *listening; }, kBound))
            << "connected anew";
        const std::int32_t at = device.Position();
        EXPECT_TRUE(PumpUntil(device, [&] { return device.Position() > at + 500; })) << "it sounds again";
    }
    EXPECT_FALSE(device.TakeLastError());
}

// A station whose network fails, and what its break must name.
struct FailingStation {
    const char* name;
    std::string address;
    std::string reason;
};

// Pumps until the stream breaks: the break names the address and the network's reason.
void ExpectABreakNaming(GstMediaDevice& device, const FailingStation& station)
{
    const std::string error = test::PumpUntilError(device, kBound);
    EXPECT_FALSE(error.empty()) << "no break";
    EXPECT_NE(error.find(station.address), std::string::npos) << error;
    EXPECT_NE(error.find(station.reason), std::string::npos) << error;
}

// The open returns at once, before the connection is made; each failure then breaks the stream with
// the address and the network's reason (the device reads stopped), and the device can open the next
// medium at once.
TEST(RadioDevice, ANetworkThatFailsBreaksTheStreamNamingTheAddressAndTheReason)
{
    RadioServers servers;
    const LoopbackSocket refusing(false);
    const LoopbackSocket silent(true);
    const FailingStation cases[] = {
        {"a refused port", refusing.Address(), "Connection refused"},
        {"no such mount", servers.Icecast() + "/nothing.mp3", "Not Found"},
        {"no such file on a web server", servers.Http() + "/nothing.mp3", "not found"},
        {"a server that accepts and says nothing", silent.Address(), "sent nothing"},
    };
    GstMediaDevice device;
    for (const FailingStation& c : cases) {
        SCOPED_TRACE(c.name);
        device.SetFileName(c.address);
        ASSERT_NO_THROW(device.Open());
        device.Play();
        EXPECT_EQ(device.Mode(), MediaMode::Playing) << "buffering while it connects";
        EXPECT_LT(device.Stream().bufferingPercent, 100);
        ExpectABreakNaming(device, c);
        EXPECT_EQ(device.Mode(), MediaMode::Stopped);
        EXPECT_FALSE(device.TakeLastError()) << "told once";
    }
    device.SetFileName(servers.Mp3Stream());
    EXPECT_NO_THROW(device.Open());
}

// The same failures with the user's locale in Russian, where GStreamer's and GLib's texts come
// translated: the box still gives the network's reason (in the user's language), not only
// GStreamer's generic words. Run in a child of its own started under that locale (GLib keeps the
// first text of each errno it was asked for, so a process that met a refusal in English keeps it).
constexpr const char* kInRussian = "RORIZU_TEST_IN_RUSSIAN";

TEST(RadioDevice, ANetworkThatFailsInARussianLocaleStillGivesTheNetworksReason)
{
    if (std::getenv(kInRussian)) {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "the C library does not know ru_RU.UTF-8";
        gst_init(nullptr, nullptr);
        // The locale took: GStreamer speaks Russian.
        const std::unique_ptr<gchar, decltype(&g_free)> generic(
            gst_error_get_message(GST_STREAM_ERROR, GST_STREAM_ERROR_TYPE_NOT_FOUND), g_free);
        ASSERT_STRNE(generic.get(), "Could not determine type of stream.");
        const std::string refusedReason = g_strerror(ECONNREFUSED);
        ASSERT_NE(refusedReason, "Connection refused") << "the C library's texts are not Russian";
        const LoopbackSocket refusing(false);
        const LoopbackSocket silent(true);
        const FailingStation cases[] = {
            {"a refused port", refusing.Address(), refusedReason},
            {"a server that accepts and says nothing", silent.Address(), "sent nothing within 5 seconds"},
        };
        GstMediaDevice device;
        for (const FailingStation& c : cases) {
            SCOPED_TRACE(c.name);
            device.SetFileName(c.address);
            ASSERT_NO_THROW(device.Open()) << "a station's open waits for no server";
            device.Play();
            ExpectABreakNaming(device, c);
        }
        return;
    }
    // Where the system has no ru_RU.UTF-8, one made for the child alone.
    test::TempDir locales("rorizu-locale");
    std::string locpath;
    const std::string known = CommandOutput("locale -a").value_or("");
    if (known.find("ru_RU.utf8") == std::string::npos) {
        ASSERT_TRUE(CommandOutput("localedef -i ru_RU -f UTF-8 '" + (locales / "ru_RU.UTF-8") + "'"))
            << "localedef could not make ru_RU.UTF-8 (Debian's locales package)";
        locpath = "LOCPATH='" + locales.path().string() + "' ";
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::optional<std::string> out =
        CommandOutput("env " + std::string(kInRussian) + "=1 LANGUAGE=ru LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 " +
                      locpath + "'" + self +
                      "' --gtest_filter=RadioDevice.ANetworkThatFailsInARussianLocaleStillGivesTheNetworksReason 2>&1; "
                      "echo \"child's status $?\"");
    ASSERT_TRUE(out);
    EXPECT_NE(out->find("child's status 0"), std::string::npos) << *out;
    EXPECT_NE(out->find("[  PASSED  ] 1 test"), std::string::npos) << *out;
}

// Whether the network is asked is told by GStreamer's error domain and code, whatever language its
// words come in: typefind's "nothing came" in Russian on a refused port gives the refusal; the
// source's silent stop on a server that connects gives "sent nothing"; a 404, whose reason is its
// own, and a decoder's error are kept as they came.
TEST(RadioDevice, TheNetworkIsAskedByTheErrorsCodeNotItsWords)
{
    RadioServers servers;
    const LoopbackSocket refusing(false);
    const LoopbackSocket silent(true);
    struct Case {
        const char* name;
        std::string address;
        GQuark domain;
        gint code;
        const char* said;
        const char* shown;  // a part of what the box says
    };
    const Case cases[] = {
        {"typefind, translated, on a refused port", refusing.Address(), GST_STREAM_ERROR,
         GST_STREAM_ERROR_TYPE_NOT_FOUND, "Поток содержит недостаточно данных.", "refused"},
        {"the source's stop, translated, on a silent server", silent.Address(), GST_STREAM_ERROR,
         GST_STREAM_ERROR_FAILED, "Внутренняя ошибка потока данных.", "sent nothing within 5 seconds"},
        {"souphttpsrc's failed connection, translated, on a refused port", refusing.Address(), GST_RESOURCE_ERROR,
         GST_RESOURCE_ERROR_OPEN_READ, "Не удалось установить соединение с сервером.", "refused"},
        {"a 404 from a server that answers", servers.Icecast() + "/nothing.mp3", GST_RESOURCE_ERROR,
         GST_RESOURCE_ERROR_NOT_FOUND, "Not Found", "Not Found"},
        {"not a stream, from a server that answers", servers.Http() + "/station.pls", GST_STREAM_ERROR,
         GST_STREAM_ERROR_TYPE_NOT_FOUND, "Не удалось определить тип потока.", "Не удалось определить тип потока."},
        {"a decoder's error on a refused port", refusing.Address(), GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE,
         "Could not decode stream.", "Could not decode stream."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = gst::WithNetworkReason(c.address, {EMCIDeviceError(c.said), c.domain, c.code}).what();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
}

// A file on a web server plays as it downloads, with its length, and seeks.
TEST(RadioDevice, AFileOnAWebServerHasItsLengthAndSeeks)
{
    RadioServers servers;
    GstMediaDevice device;
    device.SetFileName(servers.Http() + "/tone.mp3");
    ASSERT_NO_THROW(device.Open());
    // Its length is known once it is connected.
    EXPECT_TRUE(PumpUntil(device, [&] { return device.Length() > 0; }));
    EXPECT_NEAR(device.Length(), 20000, 100);
    EXPECT_FALSE(device.Stream().live);
    device.SetPosition(15000);
    device.Play();
    EXPECT_TRUE(PumpUntil(device, [&] { return device.Position() > 15200; })) << device.Position();
}

// A station on servers of the test's own, played on the device until it has sounded, then its
// streaming server killed.
struct StationKilledWhilePlaying {
    test::OwnRadioServers own;
    GstMediaDevice device;

    // Empty once the station played and its server is gone, else what did not come.
    std::string PlayThenKill()
    {
        std::string failed = test::PlayUntilSounded(device, own.servers.Mp3Stream(), kBound);
        if (failed.empty()) own.servers.KillIcecast();
        return failed;
    }
};

// The server gone while it plays is a drop, not an end (souphttpsrc ends the stream cleanly when the
// connection closes): the device tries to connect again for about ten seconds, still playing as
// far as the commands know. A server back within the tries plays on without a word.
TEST(RadioDevice, AServerKilledAndBackWithinTheTriesPlaysOnWithoutAWord)
{
    StationKilledWhilePlaying station;
    ASSERT_EQ(station.PlayThenKill(), "");
    const RadioServers& servers = station.own.servers;
    GstMediaDevice& device = station.device;
    std::optional<std::string> error;
    ASSERT_TRUE(PumpUntil(device, [&] {
        if (!error) error = device.TakeLastError();
        return error.has_value() || device.Stream().reconnecting || device.Stream().endedByServer;
    }));
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(device.Stream().reconnecting) << "the drop was taken for the stream's end";
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    EXPECT_FALSE(device.Stream().endedByServer);

    servers.Start();
    EXPECT_TRUE(PumpUntil(device, [&] { return !device.Stream().reconnecting; }));
    const std::int32_t at = device.Position();
    EXPECT_TRUE(PumpUntil(device, [&] { return device.Position() > at + 500; })) << "it sounds again";
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    EXPECT_FALSE(device.TakeLastError());
}

// A server gone for good: after the tries, one error names the address and the reason, and the
// device reads stopped. Once the server is back, Play connects anew.
TEST(RadioDevice, AServerKilledForGoodIsToldOnceAfterTheTriesAndPlayConnectsOnceItIsBack)
{
    StationKilledWhilePlaying station;
    ASSERT_EQ(station.PlayThenKill(), "");
    const RadioServers& servers = station.own.servers;
    GstMediaDevice& device = station.device;
    bool triedAgain = false;
    std::optional<std::string> error;
    EXPECT_TRUE(PumpUntil(device, [&] {
        triedAgain = triedAgain || device.Stream().reconnecting;
        if (!error) error = device.TakeLastError();
        return error.has_value() || device.Stream().endedByServer;
    }));
    EXPECT_TRUE(triedAgain);
    ASSERT_TRUE(error) << "the end was taken in silence";
    EXPECT_NE(error->find(servers.Mp3Stream()), std::string::npos) << *error;
    EXPECT_NE(error->find("refused"), std::string::npos) << *error;
    EXPECT_NE(device.Mode(), MediaMode::Playing);
    EXPECT_FALSE(device.Stream().reconnecting);
    EXPECT_FALSE(device.TakeLastError()) << "told once";

    servers.Start();
    device.Stop();
    device.Play();
    EXPECT_EQ(device.Mode(), MediaMode::Playing);
    EXPECT_TRUE(PumpUntil(device, [&] { return device.Mode() == MediaMode::Playing && device.Position() > 500; }))
        << device.Position() << " " << device.TakeLastError().value_or("");
}

// A stop while the device tries again ends the tries: nothing is told after it, and the server,
// back later, is not connected to until Play.
TEST(RadioDevice, AStopWhileTryingAgainEndsTheTries)
{
    StationKilledWhilePlaying station;
    ASSERT_EQ(station.PlayThenKill(), "");
    const RadioServers& servers = station.own.servers;
    GstMediaDevice& device = station.device;
    ASSERT_TRUE(PumpUntil(device, [&] { return device.Stream().reconnecting || device.TakeLastError().has_value(); }));
    ASSERT_TRUE(device.Stream().reconnecting);
    device.Stop();
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_FALSE(device.Stream().reconnecting);
    servers.Start();
    // Longer than the tries would have lasted.
    std::this_thread::sleep_for(12s);
    device.Pump();
    EXPECT_FALSE(device.TakeLastError());
    EXPECT_EQ(device.Mode(), MediaMode::Stopped);
    EXPECT_EQ(Listeners(servers, "/live.mp3"), 0);
    device.Play();
    EXPECT_TRUE(PumpUntil(device, [&] { return device.Position() > 500; }));
}

// A server that takes the connection and says nothing: the open and the play return at once, the
// device buffering meanwhile; a stop (or a pause) lets the connection go at once, nothing is told
// after it, and the next play connects anew.
TEST(RadioDevice, AStopOrPauseWhileAStationConnectsLetsTheConnectionGoAndNothingIsToldAfter)
{
    RadioServers servers;
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "Stop" : "Pause");
        LoopbackSocket silent(true);
        GstMediaDevice device;
        device.SetFileName(silent.Address());
        ASSERT_NO_THROW(device.Open());
        device.Play();
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        EXPECT_LT(device.Stream().bufferingPercent, 100);
        ASSERT_TRUE(WaitUntil([&] { return silent.Connections().opened > 0; }, kBound)) << "it connects";
        if (stop) {
            device.Stop();
        } else {
            device.Pause();
        }
        EXPECT_EQ(device.Mode(), stop ? MediaMode::Stopped : MediaMode::Paused);
        EXPECT_EQ(device.Stream().bufferingPercent, 100) << "not shown buffering once let go";
        EXPECT_TRUE(WaitUntil([&] { return silent.Connections().closed == silent.Connections().opened; }, kBound))
            << "the connection was let go";
        // Longer than the server's silence takes to fail a connection.
        const auto until = std::chrono::steady_clock::now() + 7s;
        while (std::chrono::steady_clock::now() < until) {
            device.Pump();
            ASSERT_FALSE(device.TakeLastError()) << "a box about the open given up";
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(device.Mode(), stop ? MediaMode::Stopped : MediaMode::Paused);
        EXPECT_EQ(silent.Connections().opened, 1) << "nothing connected again by itself";
        if (stop) {
            device.Play();
        } else {
            device.Pause();
        }
        EXPECT_EQ(device.Mode(), MediaMode::Playing);
        EXPECT_TRUE(WaitUntil([&] { return silent.Connections().opened >= 2; }, kBound)) << "connected anew";
        const std::string error = test::PumpUntilError(device, kBound);
        EXPECT_FALSE(error.empty()) << "no break";
        EXPECT_NE(error.find("sent nothing"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace rorizu
