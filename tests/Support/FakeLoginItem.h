#pragma once

#include "App/Onboarding/LoginItemControl.h"

#include <QList>

// A login item that keeps its entry in memory. Each call to set() is recorded; `failures` makes that
// many next calls fail without touching the entry, and `approvalNeeded` answers a successful turn-on
// with needsApproval.
class FakeLoginItem final : public LoginItemControl {
public:
    bool entryPresent = false;
    int failures = 0;
    bool approvalNeeded = false;
    QList<bool> calls;

    LoginItem::State set(bool enabled) override
    {
        calls << enabled;
        if (failures > 0) {
            --failures;
            return LoginItem::State::unavailable(QStringLiteral("the autostart folder is read-only"));
        }
        entryPresent = enabled;
        if (enabled && approvalNeeded)
            return LoginItem::State::needsApproval();
        return status();
    }

    LoginItem::State status() const override
    {
        return entryPresent ? LoginItem::State::on() : LoginItem::State::off();
    }
};
