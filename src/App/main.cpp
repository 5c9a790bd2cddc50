#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "App/PlatformServices.h"
#include "Store/ClipStore.h"
#include "Store/LibraryPaths.h"
#include "Util/Log.h"
#include "Util/ProcessArguments.h"

int main(int argc, char** argv)
{
    ProcessArguments::set(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Tavrix");
    PlatformServices::installShared();

    const LibraryPaths paths = LibraryPaths::defaultPaths();
    try {
        ClipStore store(paths);
        std::printf("Tavrix: library at %s holds %lld items.\n", qPrintable(paths.root),
                    static_cast<long long>(store.count()));
    } catch (const std::exception& error) {
        Log::error(Log::store(), "Could not open library: %s", error.what());
        std::fprintf(stderr, "Tavrix could not open your library.\n%s\n", error.what());
        return 1;
    }
    std::printf("Tavrix: the application is not assembled yet; nothing more runs.\n");
    return 0;
}
