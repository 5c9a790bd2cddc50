#pragma once

#include "App/Onboarding/LoginItem.h"

#include <memory>

// The login item as the onboarding uses it: turn it on or off, and read back what is really set.
class LoginItemControl {
public:
    virtual ~LoginItemControl() = default;
    virtual LoginItem::State set(bool enabled) = 0;
    virtual LoginItem::State status() const = 0;

    // The user's own autostart entry.
    static std::shared_ptr<LoginItemControl> system();
};
