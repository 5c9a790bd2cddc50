/*
 * Keeps one copy of the command line for the whole process and searches it for exact matches. Call
 * set before the lookups, which find an empty list until then, and before other threads read: all
 * returns a reference to the list itself.
 */
#include "Util/ProcessArguments.h"

#include <algorithm>
#include <mutex>

namespace ProcessArguments {

namespace {
std::vector<std::string>& storage()
{
    static std::vector<std::string> args;
    return args;
}
std::mutex& lock()
{
    static std::mutex m;
    return m;
}
} // namespace

void set(int argc, char** argv)
{
    std::lock_guard guard(lock());
    storage().assign(argv, argv + argc);
}

const std::vector<std::string>& all()
{
    return storage();
}

bool contains(const std::string& flag)
{
    const auto& args = all();
    return std::find(args.begin(), args.end(), flag) != args.end();
}

std::optional<std::string> value(const std::string& flag)
{
    return valueIn(all(), flag);
}

std::optional<std::string> valueIn(const std::vector<std::string>& args, const std::string& flag)
{
    auto it = std::find(args.begin(), args.end(), flag);
    // A flag in last place has no value and answers none.
    if (it == args.end() || std::next(it) == args.end())
        return std::nullopt;
    return *std::next(it);
}

} // namespace ProcessArguments
