#pragma once

#include "Platform/Accessibility.h"

class FakeAccessibility final : public Accessibility {
public:
    Access value = Access::granted;
    Access access() const override { return value; }
    int requests = 0; // the desktop's dialog shown
    void request() override { ++requests; }
};
