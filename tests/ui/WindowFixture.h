/*
 * Builds a complete player for a test and takes it down again. The constructor first redirects
 * error boxes into errors, then gathers the platform parts and hands them to PlayerApplication,
 * whose windows the accessors return by reference. The windows are Qt widgets, so a QApplication
 * must exist before a fixture is made.
 */
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "FakeMediaDevice.h"
#include "FakeViews.h"
#include "PumpUntil.h"
#include "TestKit.h"
#include "app/PlayerApplication.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/unit3.h"

namespace rorizu::test {

// The whole player with its three windows, on a fake device (or the real platform), and every
// error box recorded instead of shown.
struct WindowFixture {
    QStringList errors;
    // These pointers do not own the fakes, which move into app with the parts, so they must not be
    // used after app is gone.
    FakeMediaDevice* device = nullptr;  // set when made on fakes
    FakeWaveVolume* volume = nullptr;
    FakeCdSender* cd = nullptr;
    std::unique_ptr<PlayerApplication> app;

    // memory takes effect only with the fakes; the real platform brings its own parts.
    explicit WindowFixture(bool realPlatform = false, MemoryStatus memory = {512ull << 20, 7})
    {
        ui::SetErrorBoxSinkForTests([this](const QString& text) { errors << text; });
        PlatformParts parts;
        if (realPlatform) {
            parts = MakeLinuxPlatform();
        } else {
            auto d = std::make_unique<FakeMediaDevice>();
            auto v = std::make_unique<FakeWaveVolume>();
            auto c = std::make_unique<FakeCdSender>();
            device = d.get();
            volume = v.get();
            cd = c.get();
            parts.device = std::move(d);
            parts.volume = std::move(v);
            parts.cd = std::move(c);
            parts.memory = memory;
        }
        app = std::make_unique<PlayerApplication>(std::move(parts));
    }
    // The body runs before app is destroyed, so errors reported during its teardown no longer
    // reach the list.
    ~WindowFixture() { ui::SetErrorBoxSinkForTests(nullptr); }

    ui::TForm1& form1() { return *app->Form1; }
    ui::TForm2& form2() { return *app->Form2; }
    ui::TForm3& form3() { return *app->Form3; }
};

}  // namespace rorizu::test
