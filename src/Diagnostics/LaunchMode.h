#pragma once

#include <QTextStream>
#include <optional>
#include <string>
#include <vector>

// The command-line modes that run instead of the application (the entry point looks for them first).
// Each answers its own exit status and takes no single-instance lock.
class LaunchOptions;

namespace LaunchMode {

using Entry = int (*)(const LaunchOptions& options, QTextStream& out);

struct Mode {
    const char* flag;
    Entry run;
};

// In the order they are looked for: the first present wins, later ones are not looked at.
const std::vector<Mode>& all();

// The mode the launch's switches ask for.
std::optional<Mode> find(const LaunchOptions& options);

// Runs the mode on the launch's options in an application object of its own, reporting on standard output.
int run(const Mode& mode, const LaunchOptions& options, int argc, char** argv);

} // namespace LaunchMode
