#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>

#include "App/AppDelegate.h"
#include "App/Settings/AboutSettings.h"
#include "Diagnostics/LaunchMode.h"
#include "App/PlatformServices.h"
#include "App/ShutdownSignals.h"
#include "App/SingleInstance.h"
#include "Platform/SessionProbe.h"
#include "Platform/Wayland/WaylandConnectionKeeper.h"
#include "Platform/Wayland/WaylandSession.h"
#include "Util/EnglishPlurals.h"
#include "Util/LaunchOptions.h"

namespace {

// A later launch: the running instance acts on what it takes; anything else is named and fails.
int handOff(SingleInstance& instance, const LaunchOptions& options)
{
    // The arguments as given, without the program (the Qt application object drops its own options).
    const std::optional<QStringList> refused = instance.handOff(options.argumentList().mid(1));
    if (!refused) {
        std::fprintf(stderr, "Tavrix is already running but does not answer.\n");
        return 1;
    }
    if (!refused->isEmpty()) {
        std::fprintf(stderr, "Tavrix is already running and did not take: %s\n", qPrintable(refused->join(u' ')));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything is made: no application object, settings, library, lock or socket.
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const std::optional<std::string> unknown = LaunchOptions::firstUnknown(arguments)) {
        std::fprintf(stderr, "tavrix: unknown switch: %s\nRun tavrix --help for the switches.\n", unknown->c_str());
        return 1;
    }
    const LaunchOptions options(arguments);
    if (options.help()) {
        std::fputs(LaunchOptions::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.version()) {
        std::printf("Tavrix %s\n", qPrintable(AboutSettings::version()));
        return 0;
    }
    if (const auto mode = LaunchMode::find(options))
        return LaunchMode::run(*mode, options, argc, argv);

    const std::optional<QString> folder = SingleInstance::defaultFolder();
    if (!folder) {
        std::fprintf(stderr, "Tavrix could not use its runtime folder.\n");
        return 1;
    }
    SingleInstance instance(*folder);
    if (!instance.acquire()) {
        QCoreApplication app(argc, argv);
        return handOff(instance, options);
    }

    // The compositor may be slow to answer (KWin at a busy login: tens of seconds): asked now, in the
    // background, and never waited for; what needs the connection is made again once it is up.
    if (WaylandSession::isSession())
        WaylandConnectionKeeper::shared().startWithoutWaiting();
    WaylandSession::chooseWindowPlatform();
    // Qt's platform would abort on a display it cannot open; the application says which and ends.
    if (const std::optional<QString> display = SessionProbe::unopenableDisplay()) {
        if (display->isEmpty())
            std::fprintf(stderr, "Tavrix needs a display, and none is set (DISPLAY).\n");
        else
            std::fprintf(stderr, "Tavrix could not open the display \"%s\".\n", qPrintable(*display));
        return 1;
    }

    Q_INIT_RESOURCE(AppResources);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrix"));
    QApplication::setDesktopFileName(QStringLiteral("app.tavrix.Tavrix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/app.tavrix.Tavrix.svg")));
    QApplication::setQuitOnLastWindowClosed(false); // the panel and settings come and go; Tavrix stays
    EnglishPlurals::install();
    PlatformServices::installShared(options);

    ShutdownSignals signals;
    QObject::connect(&signals, &ShutdownSignals::received, &app, &QCoreApplication::quit);

    AppDelegate delegate(options);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, [&] {
        if (!delegate.applicationDidFinishLaunching()) {
            QCoreApplication::exit(1);
            return;
        }
        // Listening once the launch is done: the socket is what says the instance is up to later
        // launches and to the programs that start Tavrix and wait for it. Answered from then on on a
        // thread of its own, however busy the main thread is.
        instance.listen([&delegate](const QStringList& arguments) { delegate.handleLaterLaunch(arguments); },
            &AppDelegate::refusedLaterLaunch, &AppDelegate::statusReport);
    });
    return app.exec();
}
