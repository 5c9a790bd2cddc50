/*
 * Gives a settings test real Settings and ClipStore objects over temporary folders, with fakes for
 * pasting and for the delegate. SetUp redirects the shared config root before it builds Settings,
 * and TearDown puts the old root back once the objects are gone. Tests build single panes from
 * these members, or call openWindow for the whole window.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "Store/Settings.h"
#include "App/Settings/SettingsWindow.h"
#include "Store/ClipStore.h"
#include "Support/FakeAccessibility.h"
#include "Support/FakeSettingsDelegate.h"

// Settings over a config folder of the test's own, a library in a temporary folder, a delegate that
// counts what it is asked and a session where pasting works unless a test says otherwise.
class SettingsFixture : public ::testing::Test {
protected:
    // The old root is saved before it is replaced, and UserDefaults is built only after the new
    // one is in place.
    void SetUp() override
    {
        ASSERT_TRUE(configDir.isValid());
        ASSERT_TRUE(libraryDir.isValid());
        previousRoot = UserDefaults::configRoot();
        UserDefaults::setConfigRoot(configDir.path());
        settings = std::make_unique<Settings>(std::make_shared<UserDefaults>());
        store = std::make_unique<ClipStore>(LibraryPaths{libraryDir.filePath("library")});
        accessibility = std::make_shared<FakeAccessibility>();
        delegate = std::make_unique<FakeSettingsDelegate>();
    }

    // The window goes first: it was built on the store, the settings and a bare delegate pointer.
    void TearDown() override
    {
        window.reset();
        delegate.reset();
        store.reset();
        settings.reset();
        UserDefaults::setConfigRoot(previousRoot);
    }

    // The reference holds until the next call or TearDown, since either destroys the window.
    SettingsWindow& openWindow()
    {
        window = std::make_unique<SettingsWindow>(*store, *settings, delegate.get(), accessibility);
        window->show();
        return *window;
    }

    static QPalette darkPalette()
    {
        QPalette p;
        const QColor window(0x2b, 0x2b, 0x2e), text(0xf2, 0xf2, 0xf4), button(0x3a, 0x3a, 0x3d);
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
        p.setColor(QPalette::AlternateBase, window);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Button, button);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::Light, button.lighter(130));
        p.setColor(QPalette::Midlight, button.lighter(115));
        p.setColor(QPalette::Mid, button.darker(120));
        p.setColor(QPalette::Dark, button.darker(150));
        p.setColor(QPalette::Shadow, Qt::black);
        // setColor without a group fills all groups, so the Disabled colours must come after it.
        p.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(170));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(170));
        return p;
    }

    // Declared first, so the folders outlive the members that work in them.
    QTemporaryDir configDir;
    QTemporaryDir libraryDir;
    QString previousRoot;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ClipStore> store;
    std::shared_ptr<FakeAccessibility> accessibility;
    std::unique_ptr<FakeSettingsDelegate> delegate;
    std::unique_ptr<SettingsWindow> window;
};
