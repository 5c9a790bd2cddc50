#pragma once

#include <QList>

#include "Model/Shortcut.h"
#include "Platform/HotKeys.h"

// Hot keys for tests: grabs are recorded, chosen combinations are refused as if another client held them,
// and presses are made by hand.
class FakeHotKeys final : public HotKeys {
public:
    struct Grab {
        HotKeyID id;
        Shortcut shortcut;
    };

    bool grab(HotKeyID id, std::uint16_t keyCode, ModifierKeys modifiers, int* status) override;
    void ungrab(HotKeyID id) override;

    // Later grabs of this combination fail with BadAccess (10).
    void holdElsewhere(const Shortcut& shortcut) { heldElsewhere_.append(shortcut); }
    // Reports a press of every grab of the combination, as the desktop would; false when none is grabbed.
    bool press(const Shortcut& shortcut);

    const QList<Grab>& grabs() const { return grabs_; }
    int grabCalls() const { return grabCalls_; }

private:
    QList<Grab> grabs_;
    QList<Shortcut> heldElsewhere_;
    int grabCalls_ = 0;
};
