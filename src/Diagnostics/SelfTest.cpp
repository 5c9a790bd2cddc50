/*
 * Runs groups of checks one after another against a shared scratch store and turns their tally
 * into an exit status. The settings are redirected and the scratch applications installed before
 * Settings::shared() is first asked for here; after that the list of groups goes to the runner.
 * Groups report through expect() and heading(), which write to one process-wide record that the
 * runner resets at its start and detaches from the stream at its end. What a group leaves in the
 * main store is still there for the groups after it.
 */
#include "Diagnostics/SelfTest.h"

#include <QDeadlineTimer>
#include <memory>
#include <optional>

#include "Store/Settings.h"
#include "Diagnostics/ScratchApplications.h"
#include "Diagnostics/ScratchFolder.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

namespace SelfTest {

namespace {

// The report of the run under way; checks outside a run are counted but printed nowhere.
struct Report {
    int checks = 0;
    int failures = 0;
    QTextStream* out = nullptr;
};

// The counters are plain integers without a lock, so checks have to be recorded from one thread at
// a time.
Report& report()
{
    static Report current;
    return current;
}

void print(const QString& text)
{
    if (QTextStream* out = report().out) {
        *out << text;
        // Flushed after each piece, so that the lines before a crash or a hang can still be read.
        out->flush();
    }
}

// The closing line, an empty line before it; answers the exit status.
int summarise(int checks, int failures, QTextStream& out)
{
    // With 40 checks and 2 failures this prints "38/40 checks passed" and the status is 1.
    out << "\n" << (checks - failures) << "/" << checks << " checks passed\n";
    out.flush();
    return failures == 0 ? 0 : 1;
}

} // namespace

void expect(bool condition, const QString& label)
{
    ++report().checks;
    if (!condition)
        ++report().failures;
    print((condition ? QStringLiteral("  ✓ ") : QStringLiteral("  ✗ ")) + label + QLatin1Char('\n'));
}

void heading(const QString& title)
{
    print(QLatin1Char('\n') + title + QLatin1Char('\n'));
}

bool waitUntil(double seconds, const std::function<bool()>& done)
{
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        // Running the loop instead of sleeping lets the queued work that `done` waits for make
        // progress.
        MainQueue::runFor(0.05);
    }
    // One last look: the condition may have come true during the final slice, and with 0 seconds
    // the loop body never runs.
    return done();
}

GroupLibrary::GroupLibrary(const QString& prefix)
    : folder_(ScratchFolder::create(prefix))
{
    // Both a missing folder and a failed open end in a null store, so the exception is dropped
    // here and one check below reports either case.
    try {
        if (folder_)
            store = std::make_shared<ClipStore>(LibraryPaths{*folder_});
    } catch (const std::exception&) {
    }
    if (!store)
        expect(false, QStringLiteral("could not open a scratch library"));
}

GroupLibrary::~GroupLibrary()
{
    // This gives up only the object's own share: a copy of `store` held elsewhere would keep the
    // library open while its folder is removed.
    store.reset();
    if (folder_)
        ScratchFolder::remove(*folder_);
}

std::vector<Group> groups()
{
    return {
        [](Context& c) { storeChecks(*c.store); },
        [](Context& c) { searchChecks(*c.store); },
        [](Context& c) { collectionChecks(*c.store); },
        [](Context& c) { retentionChecks(*c.store); },
        [](Context& c) { captureChecks(*c.store, c.settings); },
        [](Context& c) { enrichmentChecks(*c.store, c.settings); },
        [](Context&) { timeGroupChecks(); },
        [](Context&) { keyMapChecks(); },
        [](Context&) { collapseChecks(); },
        [](Context& c) {
            heading(QStringLiteral("Preview state"));
            previewStateChecks(c.store);
        },
        [](Context&) { previewArtChecks(); },
        [](Context&) { expandedPreviewChecks(); },
        [](Context& c) { openInChecks(c.store); },
        [](Context&) { rowChecks(); },
        [](Context&) { sessionChecks(); },
        [](Context& c) {
            heading(QStringLiteral("Panel geometry"));
            geometryModelChecks(c.store);
            placementChecks();
            heading(QStringLiteral("Summon"));
            summonChecks(c.store);
            heading(QStringLiteral("Screen capture"));
            captureVisibilityChecks(c.settings);
            resizeChecks();
            heading(QStringLiteral("Panel hosting"));
            hostingChecks(c.store);
            onboardingChecks(c.settings);
        },
    };
}

int runGroups(const std::vector<Group>& groupList, Settings& settings, QTextStream& out)
{
    report() = Report{0, 0, &out};
    const std::optional<QString> folder = ScratchFolder::create(QStringLiteral("fenwix-selftest-"));
    {
        // The inner scope releases this function's share of the store before the folder is
        // removed. The error text is set in advance for the case without a folder, where nothing
        // is thrown that could replace it.
        std::shared_ptr<ClipStore> store;
        QString error = QStringLiteral("no scratch folder in %1").arg(ScratchFolder::root());
        try {
            if (folder)
                store = std::make_shared<ClipStore>(LibraryPaths{*folder});
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!store) {
            out << "✗ could not open store: " << error << '\n';
            // Counted by hand, since the line with the reason is already printed; the summary then
            // reads 0/1.
            ++report().checks;
            ++report().failures;
        } else {
            Context context{store, settings};
            for (const Group& group : groupList)
                group(context);
            // Work the groups handed to the main queue is delivered before the store goes.
            MainQueue::runFor(0);
        }
    }
    if (folder)
        ScratchFolder::remove(*folder);
    const Report done = report();
    // The stream belongs to the caller and may be gone later, so the static record must not keep
    // its address.
    report().out = nullptr;
    return summarise(done.checks, done.failures, out);
}

int run(const LaunchOptions&, QTextStream& out)
{
    const std::optional<QString> settingsFolder = ScratchFolder::create(QStringLiteral("fenwix-settings-"));
    if (!settingsFolder) {
        out << "✗ could not make scratch settings in " << ScratchFolder::root() << "; the checks would touch your own\n";
        // Ends the run as one failed check, before anything has touched the settings.
        return summarise(1, 1, out);
    }
    ScratchFolder::useScratchSettings(*settingsFolder);
    // Not fatal: the failure is logged and the groups still run.
    if (!ScratchApplications::install(*settingsFolder))
        Log::warning(Log::store(), "could not write the scratch applications under %s", qUtf8Printable(*settingsFolder));
    const int status = runGroups(groups(), Settings::shared(), out);
    ScratchFolder::remove(*settingsFolder);
    return status;
}

} // namespace SelfTest
