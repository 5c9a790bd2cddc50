#pragma once

#include <optional>
#include <string>
#include <vector>

// A copy of the process arguments made in main, usable before any Qt application object exists.
namespace ProcessArguments {

void set(int argc, char** argv);
const std::vector<std::string>& all();
bool contains(const std::string& flag);
// The argument after the first occurrence of `flag`, when there is one.
std::optional<std::string> value(const std::string& flag);
// The same over any argument list.
std::optional<std::string> valueIn(const std::vector<std::string>& arguments, const std::string& flag);

} // namespace ProcessArguments
