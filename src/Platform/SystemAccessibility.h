#pragma once

#include <functional>
#include <memory>

#include "Platform/Accessibility.h"

class PortalRemoteDesktop;

// The session as it is: environment, Qt platform and the X server's extensions, and, where the compositor
// types for nobody, what the user allowed through the desktop's portal (what `portal` answers, when there
// is one: it may be known only once the compositor has answered).
class SystemAccessibility final : public Accessibility {
public:
    using Portal = std::function<std::shared_ptr<PortalRemoteDesktop>()>;
    explicit SystemAccessibility(Portal portal = {});
    Access access() const override;
    void request() override;
    QString failure() const override;
    bool asksAtEachStart() const override;

private:
    std::shared_ptr<PortalRemoteDesktop> portal() const { return portal_ ? portal_() : nullptr; }

    Portal portal_;
};
