#pragma once

#include "Platform/Accessibility.h"

class FakeAccessibility final : public Accessibility {
public:
    Access value = Access::granted;
    Access access() const override { return value; }
};
