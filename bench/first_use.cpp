// What a fresh process meets first on a library: first_use [--prepared] [--ids FILE] LIBRARY [QUERY]. Prints the
// milliseconds from the start of opening the library to its first page (the 150 newest items, as the
// health report reads them), and of the first search (500 results, "quar" unless QUERY is given). Run
// it in a new process each time: its figures are those of a cold connection. With --prepared the store
// readies its search connection as the application does at launch (ClipStore::prepareSearch) and the
// search comes a second later, as a user's first one would. With --ids the search's item ids are written
// to FILE, one a line, best first (to compare with the plain statement, bench/search-check).
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <ctime>
#include <thread>
#include <sys/resource.h>

#include "Store/ClipStore.h"

namespace {

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of the whole process (the search runs on a thread of the store's), and its page faults.
double processMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool prepared = argc > 1 && std::string(argv[1]) == "--prepared";
    if (prepared) {
        --argc;
        ++argv;
    }
    std::string idsFile;
    if (argc > 2 && std::string(argv[1]) == "--ids") {
        idsFile = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: first_use [--prepared] [--ids FILE] LIBRARY [QUERY]\n");
        return 2;
    }
    const QString query = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("quar");
    try {
        const auto start = std::chrono::steady_clock::now();
        ClipStore store(LibraryPaths{QString::fromLocal8Bit(argv[1])});
        const double opened = since(start);
        ClipStore::Filter page;
        page.limit = 150;
        const size_t rows = store.items(page).size();
        const double firstPage = since(start);
        if (prepared) {
            store.prepareSearch();
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        ClipStore::Filter results;
        results.limit = 500;
        const double cpuStart = processMilliseconds();
        const long faultsStart = pageFaults();
        const auto searchStart = std::chrono::steady_clock::now();
        const std::vector<ClipItem> found = store.search(query, results);
        const double search = since(searchStart);
        const size_t hits = found.size();
        if (!idsFile.empty()) {
            FILE* ids = std::fopen(idsFile.c_str(), "w");
            if (!ids) {
                std::fprintf(stderr, "could not write %s\n", idsFile.c_str());
                return 1;
            }
            for (const ClipItem& item : found)
                std::fprintf(ids, "%s\n", item.id.toUtf8().constData());
            std::fclose(ids);
        }
        std::printf("opened %.2f ms, first page (%zu rows) at %.2f ms, first search (%zu hits) %.2f ms (processor %.2f ms, "
                    "%ld page faults)\n",
            opened, rows, firstPage, hits, search, processMilliseconds() - cpuStart, pageFaults() - faultsStart);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "could not open the library: %s\n", error.what());
        return 1;
    }
    return 0;
}
