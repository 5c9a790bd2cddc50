#pragma once

#include <QMenu>
#include <functional>

#include "App/Settings/SettingsDelegate.h"

// A settings delegate that answers as told and counts what it is asked.
class FakeSettingsDelegate final : public SettingsDelegate {
public:
    bool registers = true;  // what applyShortcut answers
    bool registered = true; // what shortcutIsRegistered answers until applyShortcut runs
    int applied = 0;
    int suspended = 0;
    int accessibilityRequests = 0;
    int menusBuilt = 0;

    bool applyShortcut() override
    {
        ++applied;
        registered = registers;
        return registered;
    }
    bool shortcutIsRegistered() const override { return registered; }
    HotKeyBinding shortcutBinding() const override { return binding; }
    // Changes the binding and announces it, as the desktop's answer arriving.
    void answer(HotKeyBinding next)
    {
        binding = std::move(next);
        Q_EMIT shortcutBindingChanged();
    }
    HotKeyBinding binding;
    void suspendShortcut() override { ++suspended; }
    void requestAccessibility() override { ++accessibilityRequests; }
    void rebuildMenu(QMenu* menu) override
    {
        ++menusBuilt;
        menu->addAction(QStringLiteral("Quit Tavrix"));
    }
};
