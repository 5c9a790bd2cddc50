#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

// The command-line switches of one launch. `main` reads the process's arguments into one of these
// before anything else is created and hands it to whoever needs a switch; nothing else reads the
// arguments. A switch is one whole argument matched exactly, anywhere in the list.
class LaunchOptions {
public:
    struct Switch {
        const char* name;
        // What follows the switch: nothing (null), a value that must be there, or one that may be.
        const char* value;
        bool valueOptional;
        // One line for --help; switches without one are for developers and not listed.
        const char* help;
    };
    // Every switch Tavrix knows, in the order --help lists them.
    static const std::vector<Switch>& switches();

    // The first argument that is no switch of ours or of Qt's, nor a switch's value; none when every one
    // is known. `arguments[0]` is the program.
    static std::optional<std::string> firstUnknown(const std::vector<std::string>& arguments);

    LaunchOptions() = default;
    // Without checking (the arguments of a launch already checked, or of a test).
    explicit LaunchOptions(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

    // The program first, then everything as given (Qt's own options included).
    const std::vector<std::string>& arguments() const { return arguments_; }
    QStringList argumentList() const;

    bool help() const { return has("--help"); }
    bool version() const { return has("--version"); }
    // The application's switches.
    bool open() const { return has("--open"); }
    bool settings() const { return has("--settings"); }
    bool onboarding() const { return has("--onboarding"); }
    std::optional<std::string> appearance() const { return value("--appearance"); }
    std::optional<std::string> library() const { return value("--library"); }
    bool previewBenchmark() const { return has("--preview-benchmark"); }
    bool scrollBenchmark() const { return has("--scroll-benchmark"); }
    bool benchmarkStayOpen() const { return has("--benchmark-stay-open"); }
    bool debugPerformance() const { return has("--debug-performance"); }
    // The panel's developer switches.
    bool sticky() const { return has("--sticky"); }
    bool externalDisplay() const { return has("--external-display"); }
    bool builtinDisplay() const { return has("--builtin-display"); }
    bool traceResize() const { return has("--trace-resize"); }
    // The panel's scripted input.
    std::optional<std::string> typed() const { return value("--type"); }
    bool clearAfterTyping() const { return has("--clear-after-type"); }
    std::optional<std::string> keys() const { return value("--keys"); }
    std::optional<std::string> query() const { return value("--query"); }
    bool preview() const { return has("--preview"); }
    bool expanded() const { return has("--expanded"); }
    bool expandCycle() const { return has("--expand-cycle"); }
    std::optional<std::string> onboardingStep() const { return value("--onboarding-step"); }
    // The diagnostics modes' switches.
    bool dumpList() const { return has("--dump-list"); }
    std::optional<std::string> loadTestCount() const { return value("--load-test"); }
    std::optional<std::string> screenshots() const { return value("--screenshots"); }
    std::optional<std::string> screenshotCount() const { return value("--screenshot-count"); }
    std::optional<std::string> diskImageBackground() const { return value("--dmg-background"); }

    bool has(const std::string& flag) const;
    // The argument after the first occurrence of `flag`, when there is one.
    std::optional<std::string> value(const std::string& flag) const { return valueIn(arguments_, flag); }
    static std::optional<std::string> valueIn(const std::vector<std::string>& arguments, const std::string& flag);

    // What --help prints.
    static QString usage();

private:
    std::vector<std::string> arguments_;
};
