#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>

#include "App/AppDelegate.h"
#include "Diagnostics/LaunchMode.h"
#include "App/PlatformServices.h"
#include "App/ShutdownSignals.h"
#include "App/SingleInstance.h"
#include "Util/ProcessArguments.h"

namespace {

// The arguments as given, without the program (the Qt application object drops its own options).
QStringList launchArguments()
{
    QStringList arguments;
    const auto& all = ProcessArguments::all();
    for (size_t i = 1; i < all.size(); ++i)
        arguments << QString::fromLocal8Bit(all[i].c_str());
    return arguments;
}

// A later launch: the running instance acts on what it takes; anything else is named and fails.
int handOff(SingleInstance& instance)
{
    const std::optional<QStringList> refused = instance.handOff(launchArguments());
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
    ProcessArguments::set(argc, argv);
    if (const auto mode = LaunchMode::find(ProcessArguments::all()))
        return LaunchMode::run(*mode, argc, argv);

    const std::optional<QString> folder = SingleInstance::defaultFolder();
    if (!folder) {
        std::fprintf(stderr, "Tavrix could not use its runtime folder.\n");
        return 1;
    }
    SingleInstance instance(*folder);
    if (!instance.acquire()) {
        QCoreApplication app(argc, argv);
        return handOff(instance);
    }

    Q_INIT_RESOURCE(AppResources);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrix"));
    QApplication::setDesktopFileName(QStringLiteral("app.tavrix.Tavrix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/app.tavrix.Tavrix.svg")));
    QApplication::setQuitOnLastWindowClosed(false); // the panel and settings come and go; Tavrix stays
    PlatformServices::installShared();

    ShutdownSignals signals;
    QObject::connect(&signals, &ShutdownSignals::received, &app, &QCoreApplication::quit);

    AppDelegate delegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, [&] {
        if (!delegate.applicationDidFinishLaunching()) {
            QCoreApplication::exit(1);
            return;
        }
        instance.listen([&delegate](const QStringList& arguments) { return delegate.handleLaterLaunch(arguments); });
    });
    return app.exec();
}
