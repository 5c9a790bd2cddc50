/*
 * Looks for a known launch flag among the program's arguments and returns its mode, a flag paired
 * with the function that runs it.
 */
#include "App/LaunchMode.h"

#include <algorithm>
#include <cstdio>

namespace {

// A mode this build does not carry: said on stderr, exit status 2.
template <const char* Flag>
int notAvailable()
{
    std::fprintf(stderr, "Tavrix: %s is not available in this build.\n", Flag);
    return 2;
}

// Named arrays with static storage, because notAvailable() takes the flag's address as a template
// argument and a string literal is not allowed there.
constexpr char selfTest[] = "--selftest";
constexpr char seedDemo[] = "--seed-demo";
constexpr char doctor[] = "--doctor";
constexpr char loadTest[] = "--load-test";
constexpr char dmgBackground[] = "--dmg-background";

} // namespace

const std::vector<LaunchMode::Mode>& LaunchMode::all()
{
    static const std::vector<Mode> modes = {
        {selfTest, notAvailable<selfTest>},
        {seedDemo, notAvailable<seedDemo>},
        {doctor, notAvailable<doctor>},
        {loadTest, notAvailable<loadTest>},
        {dmgBackground, notAvailable<dmgBackground>},
    };
    return modes;
}

std::optional<LaunchMode::Mode> LaunchMode::find(const std::vector<std::string>& arguments)
{
    // The first argument is the program itself and is skipped; an empty list has no element to
    // step over.
    const auto begin = arguments.empty() ? arguments.begin() : arguments.begin() + 1;
    // Table order decides, not argument order: "--doctor --selftest" finds --selftest.
    for (const Mode& mode : all()) {
        if (std::find(begin, arguments.end(), mode.flag) != arguments.end())
            return mode;
    }
    return std::nullopt;
}
