/*
 * Answers what a launch's arguments say, with one table of Tavrix's switches behind both the check
 * for unknown arguments and the help text. A switch added to that table is accepted by the check
 * at once, and is listed by the help when it has a help line. The check walks the list from left
 * to right and steps over values and Qt's own options. Looking up a flag or its value is a plain
 * search for an exact match that never consults the table, so it reports nothing about arguments
 * it does not know.
 */
#include "Util/LaunchOptions.h"

#include <algorithm>

namespace {

// Qt's own options, which the application object takes out of its arguments (as "-x" or "--x").
struct QtOption {
    // Without the leading dash, because qtOptionLength strips the argument's dashes before it
    // compares.
    const char* name;
    // True when a value may follow, as the next argument or after "=". An option without one
    // matches its bare name only, so "-sync=1" is not recognised.
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
    {"qwindowicon", true}, {"icon", true}, {"session", true}, {"display", true}, {"name", true},
    {"style", true}, {"stylesheet", true}, {"visual", true}, {"ncols", true}, {"cmap", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

// How many arguments from `at` on are a Qt option and its value (0 when it is none).
size_t qtOptionLength(const std::vector<std::string>& arguments, size_t at)
{
    // A copy, so that "--style" can be cut to "-style" and both spellings go through the same
    // comparison.
    std::string argument = arguments[at];
    if (argument.rfind("--", 0) == 0)
        argument.erase(0, 1);
    // A bare word is no option, and neither is a lone "-"; "--" has shrunk to "-" by now and ends
    // here too.
    if (argument.size() < 2 || argument[0] != '-')
        return 0;
    const std::string name = argument.substr(1);
    for (const QtOption& option : qtOptions) {
        // "-style fusion" gives 2 and "-sync" gives 1. An option whose value is absent because it
        // stands last also gives 1, so the caller's index never passes the end of the list.
        if (name == option.name)
            return option.takesValue && at + 1 < arguments.size() ? 2 : 1;
        // "-style=fusion" carries its value in the same argument, so only that one is skipped.
        if (option.takesValue && name.rfind(std::string(option.name) + "=", 0) == 0)
            return 1;
    }
    // Accepted only with "=" and a value attached, which is why it is not in the table.
    return name.rfind("qmljsdebugger=", 0) == 0 ? 1 : 0;
}

const LaunchOptions::Switch* findSwitch(const std::string& argument)
{
    // The pointer handed back points into the static table, so it stays valid after the call.
    for (const LaunchOptions::Switch& known : LaunchOptions::switches()) {
        if (argument == known.name)
            return &known;
    }
    return nullptr;
}

} // namespace

const std::vector<LaunchOptions::Switch>& LaunchOptions::switches()
{
    // Built on the first call and unchanged afterwards; findSwitch relies on that when it returns
    // pointers to its elements.
    static const std::vector<Switch> all = {
        {"--open", nullptr, false, "show the panel (also in the Tavrix already running)"},
        {"--settings", nullptr, false, "open the settings window (also in the Tavrix already running)"},
        {"--onboarding", nullptr, false, "show the first-run window again"},
        {"--library", "DIR", false, "use the library in DIR instead of ~/.local/share/Tavrix"},
        {"--selftest", nullptr, false, "run the product's own checks on a scratch library; exit 0 when all pass"},
        {"--doctor", nullptr, false, "print a health report on the library"},
        {"--dump-list", nullptr, false, "with --doctor: add the list the panel would show"},
        {"--load-test", "N", true, "fill a scratch library with N items and report timings"},
        {"--seed-demo", nullptr, false, "store ten sample items in a scratch library or the one --library names"},
        {"--dmg-background", "FILE.png", false, "render the installer background to FILE.png"},
        {"--preview-benchmark", nullptr, false, "time the preview once the panel is up (on standard error)"},
        {"--scroll-benchmark", nullptr, false, "time scrolling the panel once it is up (on standard error)"},
        {"--help", nullptr, false, "print this list and exit"},
        {"--version", nullptr, false, "print the version and exit"},
        // For developers.
        {"--appearance", "dark|light", false, nullptr},
        {"--onboarding-step", "N", false, nullptr},
        {"--benchmark-stay-open", nullptr, false, nullptr},
        {"--debug-performance", nullptr, false, nullptr},
        {"--screenshots", "DIR", false, nullptr},
        {"--screenshot-count", "N", false, nullptr},
        {"--sticky", nullptr, false, nullptr},
        {"--external-display", nullptr, false, nullptr},
        {"--builtin-display", nullptr, false, nullptr},
        {"--trace-resize", nullptr, false, nullptr},
        {"--type", "TEXT", false, nullptr},
        {"--clear-after-type", nullptr, false, nullptr},
        {"--keys", "KEYS", false, nullptr},
        {"--query", "TEXT", false, nullptr},
        {"--preview", nullptr, false, nullptr},
        {"--expanded", nullptr, false, nullptr},
        {"--expand-cycle", nullptr, false, nullptr},
    };
    return all;
}

std::optional<std::string> LaunchOptions::firstUnknown(const std::vector<std::string>& arguments)
{
    // The step is inside the body because an argument may bring a value with it; each pass moves
    // on by at least one or returns.
    for (size_t i = 1; i < arguments.size();) {
        // Tavrix's own table is asked first, so its rule about values would win for a name that Qt
        // uses as well.
        const Switch* known = findSwitch(arguments[i]);
        if (!known) {
            const size_t qt = qtOptionLength(arguments, i);
            if (qt == 0)
                return arguments[i];
            i += qt;
            continue;
        }
        ++i;
        // A value that must be there is whatever follows; one that may be there is not another switch.
        const bool takesNext = known->value && i < arguments.size()
            && (!known->valueOptional || arguments[i].rfind("-", 0) != 0);
        // "--load-test 500" skips both arguments, while "--load-test --doctor" leaves "--doctor"
        // to be checked in the next pass. "--library" takes whatever follows it, even a word that
        // starts with a dash.
        if (takesNext)
            ++i;
    }
    return std::nullopt;
}

QStringList LaunchOptions::argumentList() const
{
    QStringList list;
    for (const std::string& argument : arguments_)
        list << QString::fromLocal8Bit(argument.c_str());
    return list;
}

bool LaunchOptions::has(const std::string& flag) const
{
    // The first argument is the program and must not count as a switch. A default-constructed
    // object has no arguments at all, and stepping over the first one there would leave the range.
    const auto begin = arguments_.empty() ? arguments_.begin() : arguments_.begin() + 1;
    return std::find(begin, arguments_.end(), flag) != arguments_.end();
}

std::optional<std::string> LaunchOptions::valueIn(const std::vector<std::string>& arguments, const std::string& flag)
{
    auto it = std::find(arguments.begin(), arguments.end(), flag);
    // A flag that stands last has nothing after it and answers none, the same as a flag that is
    // not there.
    if (it == arguments.end() || std::next(it) == arguments.end())
        return std::nullopt;
    return *std::next(it);
}

QString LaunchOptions::usage()
{
    QString text = QStringLiteral("Usage: tavrix [switch...]\n\n"
                                  "Without a switch Tavrix starts, or opens the settings of the Tavrix already running.\n\n");
    for (const Switch& known : switches()) {
        if (!known.help)
            continue;
        QString name = QString::fromLatin1(known.name);
        if (known.value)
            name += known.valueOptional ? QStringLiteral(" [%1]").arg(QLatin1String(known.value))
                                        : QStringLiteral(" %1").arg(QLatin1String(known.value));
        // The negative width pads on the right: "--open" gets 18 spaces. A longer name is not cut,
        // so "--dmg-background FILE.png", with 25 characters, pushes its help one column to the
        // right.
        text += QStringLiteral("  %1  %2\n").arg(name, -24).arg(QString::fromUtf8(known.help));
    }
    return text;
}
