#pragma once

#include <mutex>

#include "Platform/Workspace.h"

// A workspace for tests: the frontmost application is whatever the test sets.
class FakeWorkspace : public Workspace {
public:
    void setFrontmost(const FrontmostApplication& application)
    {
        std::lock_guard lock(mutex_);
        frontmost_ = application;
    }
    FrontmostApplication frontmostApplication() const override
    {
        std::lock_guard lock(mutex_);
        return frontmost_;
    }

private:
    mutable std::mutex mutex_;
    FrontmostApplication frontmost_;
};
