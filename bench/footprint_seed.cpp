// Fills a library with synthetic clippings for bench/footprint: footprint_seed LIBRARY COUNT.
#include <QCoreApplication>
#include <cstdio>

#include "Diagnostics/LoadTest.h"
#include "Store/ClipStore.h"

// Opens the library, seeds it and prints the resulting count; the exit status is 2 for a wrong
// number of arguments, 1 when opening or seeding fails and 0 otherwise.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: footprint_seed LIBRARY COUNT\n");
        return 2;
    }
    try {
        ClipStore store(LibraryPaths{QString::fromLocal8Bit(argv[1])});
        const LoadTest::SeedOutcome outcome = LoadTest::seed(std::atoll(argv[2]), store);
        // Seeding can report an error in its outcome without throwing, so the catch below would
        // miss it.
        if (outcome.error) {
            std::fprintf(stderr, "seeding stopped: %s\n", qPrintable(*outcome.error));
            return 1;
        }
        // Asks the store for its count instead of echoing COUNT.
        std::printf("%lld items\n", static_cast<long long>(store.count()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "could not open the library: %s\n", error.what());
        return 1;
    }
    return 0;
}
