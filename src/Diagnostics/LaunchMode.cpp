#include "Diagnostics/LaunchMode.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Diagnostics/DemoSeed.h"
#include "Diagnostics/DiskImageBackground.h"
#include "Diagnostics/Doctor.h"
#include "Diagnostics/LoadTest.h"
#include "Diagnostics/ScratchFolder.h"
#include "Diagnostics/SelfTest.h"
#include "Platform/SessionProbe.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Util/EnglishPlurals.h"
#include "Util/LaunchOptions.h"

const std::vector<LaunchMode::Mode>& LaunchMode::all()
{
    static const std::vector<Mode> modes = {
        {"--selftest", SelfTest::run},
        {"--seed-demo", DemoSeed::run},
        {"--doctor", Doctor::run},
        {"--load-test", LoadTest::run},
        {"--dmg-background", DiskImageBackground::run},
    };
    return modes;
}

std::optional<LaunchMode::Mode> LaunchMode::find(const LaunchOptions& options)
{
    for (const Mode& mode : all()) {
        if (options.has(mode.flag))
            return mode;
    }
    return std::nullopt;
}

int LaunchMode::run(const Mode& mode, const LaunchOptions& options, int argc, char** argv)
{
    // A mode also runs where there is no display at all (a terminal on a server, a CI step), or one that
    // cannot be opened: none needs to show a window. The self-checks never show one, so they run
    // offscreen unless told otherwise.
    const bool selfTest = std::string(mode.flag) == "--selftest";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && (selfTest || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    WaylandSession::chooseWindowPlatform();
    if (const std::optional<QString> display = SessionProbe::unopenableDisplay()) {
        std::fprintf(stderr, "tavrix: could not open the display \"%s\"; %s runs without one.\n",
            qPrintable(*display), mode.flag);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ScratchFolder::settleTemporaryFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrix"));
    QApplication::setDesktopFileName(QStringLiteral("app.tavrix.Tavrix"));
    EnglishPlurals::install();
    QTextStream out(stdout);
    const int status = mode.run(options, out);
    out.flush();
    return status;
}
