#pragma once

#include "Platform/Accessibility.h"

// The session as it is: environment, Qt platform and the X server's extensions.
class SystemAccessibility final : public Accessibility {
public:
    Access access() const override;
};
