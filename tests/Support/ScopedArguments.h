#pragma once

#include <string>
#include <vector>

#include "Util/ProcessArguments.h"

// Replaces the process arguments that the program reads its switches from, and puts the old ones back.
class ScopedArguments {
public:
    explicit ScopedArguments(std::vector<std::string> arguments) : previous_(ProcessArguments::all()) { set(std::move(arguments)); }
    ~ScopedArguments() { set(previous_); }
    ScopedArguments(const ScopedArguments&) = delete;
    ScopedArguments& operator=(const ScopedArguments&) = delete;

private:
    static void set(std::vector<std::string> arguments)
    {
        std::vector<char*> pointers;
        for (std::string& a : arguments)
            pointers.push_back(a.data());
        ProcessArguments::set(int(pointers.size()), pointers.data());
    }

    std::vector<std::string> previous_;
};
