#pragma once

#include "Platform/Accessibility.h"

class FakeAccessibility final : public Accessibility {
public:
    Access value = Access::granted;
    Access access() const override { return value; }
    int requests = 0; // the desktop's dialog shown
    void request() override { ++requests; }
    QString failed;           // what failure() answers
    bool eachStart = false;   // what asksAtEachStart() answers
    QString failure() const override { return failed; }
    bool asksAtEachStart() const override { return eachStart; }
};
