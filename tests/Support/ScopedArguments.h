#pragma once

#include <string>
#include <vector>

#include "Util/LaunchOptions.h"

// Replaces the launch options that the program reads its switches from, and puts the old ones back.
class ScopedArguments {
public:
    explicit ScopedArguments(std::vector<std::string> arguments) : previous_(LaunchOptions::shared())
    {
        LaunchOptions::setShared(LaunchOptions(std::move(arguments)));
    }
    ~ScopedArguments() { LaunchOptions::setShared(previous_); }
    ScopedArguments(const ScopedArguments&) = delete;
    ScopedArguments& operator=(const ScopedArguments&) = delete;

private:
    LaunchOptions previous_;
};
