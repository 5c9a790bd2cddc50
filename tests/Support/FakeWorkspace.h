#pragma once

#include <mutex>
#include <optional>

#include "Platform/Workspace.h"

// A workspace for tests: the frontmost application, and the one that made a copy, are whatever the test sets.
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
    // What `copyingApplication` answers from now on (none: the front application made the copy).
    void setCopying(const std::optional<FrontmostApplication>& application)
    {
        std::lock_guard lock(mutex_);
        copying_ = application;
    }
    std::optional<FrontmostApplication> copyingApplication(const FrontmostApplication&) const override
    {
        std::lock_guard lock(mutex_);
        return copying_;
    }

private:
    mutable std::mutex mutex_;
    FrontmostApplication frontmost_;
    std::optional<FrontmostApplication> copying_;
};
