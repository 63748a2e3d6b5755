#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <iostream>

#include "../ui/WindowDriving.h"
#include "Driving.h"
#include "RadioServers.h"
#include "Watchdog.h"

// A server that takes the connection and then says nothing, or none that answers at all: the
// window answers throughout, the user is told once with the address and the reason, and the list
// goes on to the next entry.

namespace rorizu {
namespace {

using test::LoopbackSocket;
using test::PumpUntil;
using test::RadioServers;
using test::Watchdog;
using test::WindowFixture;

constexpr int kBoundMs = 40000;

TEST(RadioStall, AServerThatSaysNothingOrRefusesNeverHoldsTheWindowAndIsToldOnce)
{
    RadioServers servers;
    const LoopbackSocket silent(true);
    const LoopbackSocket refusing(false);
    WindowFixture w(true);
    auto& f1 = w.form1();
    ASSERT_TRUE(test::ShowActive(f1));
    // The first pipeline and the network source are made before the watch: loading their
    // plug-ins is no wait on the network.
    test::DropText(f1, servers.Mp3Stream());
    ASSERT_TRUE(PumpUntil([&] { return test::IsPlaying(w, servers.Mp3Stream()); }, kBoundMs)) << test::Joined(w.errors);

    struct Case {
        const char* name;
        std::string address;
        const char* reason;
    };
    const Case cases[] = {
        {"accepts and says nothing", silent.Address(), "sent nothing"},
        {"refuses", refusing.Address(), "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.errors.clear();
        Watchdog watchdog;
        test::DropText(f1, c.address);
        ASSERT_TRUE(PumpUntil([&] { return !w.errors.isEmpty(); }, kBoundMs));
        test::Pump(500);
        watchdog.Stop();
        std::cout << "    longest wait of a queued call: " << watchdog.Longest().count() << " ms\n";
        EXPECT_LT(watchdog.Longest(), Watchdog::kAnswerBound);
        ASSERT_EQ(w.errors.size(), 1) << test::Joined(w.errors);
        EXPECT_TRUE(w.errors.front().contains(QString::fromStdString(c.address))) << test::Joined(w.errors);
        EXPECT_TRUE(w.errors.front().contains(QString::fromLatin1(c.reason))) << test::Joined(w.errors);
    }

    // The player goes on: the station plays again.
    w.errors.clear();
    test::DropText(f1, servers.Mp3Stream());
    EXPECT_TRUE(PumpUntil([&] { return test::IsPlaying(w, servers.Mp3Stream()); }, kBoundMs)) << test::Joined(w.errors);
}

}  // namespace
}  // namespace rorizu
