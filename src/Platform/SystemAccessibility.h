#pragma once

#include <memory>

#include "Platform/Accessibility.h"

class PortalRemoteDesktop;

// The session as it is: environment, Qt platform and the X server's extensions, and, where the compositor
// types for nobody, what the user allowed through the desktop's portal (`portal`, when there is one).
class SystemAccessibility final : public Accessibility {
public:
    explicit SystemAccessibility(std::shared_ptr<PortalRemoteDesktop> portal = nullptr);
    Access access() const override;
    void request() override;
    QString failure() const override;
    bool asksAtEachStart() const override;

private:
    std::shared_ptr<PortalRemoteDesktop> portal_;
};
