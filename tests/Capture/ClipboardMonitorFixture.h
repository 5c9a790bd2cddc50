#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "Store/Settings.h"
#include "Capture/CaptureService.h"
#include "Capture/ClipboardMonitor.h"
#include "Store/ClipStore.h"
#include "Support/Xclip.h"

// A running monitor over a real library in a temporary folder, with capture switched on.
class ClipboardMonitorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings& settings = Settings::shared();
        settings.setPausedUntil(std::nullopt);
        settings.setExcludedBundleIDs(Settings::defaultExclusions());
        settings.defaults().setBool(Settings::captureEnabledKey, true);
        settings.defaults().setBool(Settings::captureClipboardKey, true);
        store = std::make_unique<ClipStore>(LibraryPaths{dir.filePath("library")});
        service = std::make_unique<CaptureService>(*store, settings);
    }

    void TearDown() override
    {
        monitor.reset();
        service.reset();
        store.reset();
    }

    void startMonitor(Pasteboard* pasteboard = nullptr)
    {
        monitor = std::make_unique<ClipboardMonitor>(*service, Settings::shared(), pasteboard);
        monitor->start();
    }

    std::vector<ClipItem> items() { return store->items(); }

    // Waits until the library holds `count` items and answers the newest.
    std::optional<ClipItem> waitForItems(size_t count)
    {
        std::vector<ClipItem> found;
        waitUntil([&] {
            found = items();
            return found.size() >= count;
        });
        if (found.size() != count)
            return std::nullopt;
        return found.front();
    }

    // Turns the event loop until the running monitor has polled `polls` more times, so that a clipboard
    // change made before has been looked at; false when that takes beyond a generous bound. A monitor
    // that watches the clipboard's notices is given as long, and then its queue is waited for.
    bool waitForPolls(int polls)
    {
        if (!monitor->timer()) {
            QTest::qWait(polls * ClipboardMonitor::pollIntervalMilliseconds);
            monitor->finishQueuedWork();
            return true;
        }
        int seen = 0;
        // Connected after the monitor's own poll, so each count follows a finished poll.
        const QMetaObject::Connection watch = QObject::connect(monitor->timer(), &QTimer::timeout, [&] { ++seen; });
        const bool done = waitUntil([&] { return seen >= polls; }, 20000);
        QObject::disconnect(watch);
        return done;
    }

    QTemporaryDir dir;
    std::unique_ptr<ClipStore> store;
    std::unique_ptr<CaptureService> service;
    std::unique_ptr<ClipboardMonitor> monitor;
};
