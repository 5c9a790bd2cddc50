#include "Diagnostics/Doctor.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>

#include "App/Onboarding/LoginItem.h"
#include "App/SingleInstance.h"
#include "Store/Settings.h"
#include "Util/LaunchOptions.h"
#include "Panel/PanelModel.h"
#include "Panel/Views/RowTitle.h"
#include "Store/ClipStore.h"
#include "Store/ReadError.h"
#include "Util/TextUnits.h"
#include "Util/ThreadPriority.h"

namespace Doctor {

namespace {

constexpr int labelWidth = 20;
constexpr int listedTitleLimit = 58;
constexpr int dumpedTitleLimit = 40;
constexpr int listedRows = 9;

QString padded(const QString& text, int width)
{
    const QString cut = TextUnits::graphemePrefix(text, width);
    return cut + QString(width - TextUnits::graphemeCount(cut), QLatin1Char(' '));
}

QString accessValue(Accessibility::Access access)
{
    switch (access) {
    case Accessibility::Access::granted: return QStringLiteral("available (X11, XTEST)");
    case Accessibility::Access::waylandKeyboard: return QStringLiteral("available (Wayland, typed by the compositor)");
    case Accessibility::Access::wayland: return QStringLiteral("NOT available: this Wayland desktop lets no program type (paste degrades to copy)");
    case Accessibility::Access::waylandConnecting: return QStringLiteral("NOT available yet: Tavrix has no connection to the Wayland compositor (paste degrades to copy)");
    case Accessibility::Access::noXTest: return QStringLiteral("NOT available: no XTEST (paste degrades to copy)");
    case Accessibility::Access::portalGranted: return QStringLiteral("available (Wayland, typed through the desktop portal, allowed by the user)");
    case Accessibility::Access::portal: return QStringLiteral("NOT yet: the desktop portal types once the user allows it (paste degrades to copy until then)");
    case Accessibility::Access::portalRefused: return QStringLiteral("NOT available: the user did not allow typing through the desktop portal (paste degrades to copy)");
    case Accessibility::Access::portalFailed: return QStringLiteral("NOT available: typing through the desktop portal failed (see “paste” above; paste degrades to copy)");
    case Accessibility::Access::otherDisplay: break;
    }
    return QStringLiteral("NOT available: no display (paste degrades to copy)");
}

template <typename Body>
double millisecondsOf(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

QString cutTitle(const QString& title, int limit)
{
    const QString safe = printable(title);
    return TextUnits::hasFewerGraphemes(safe, limit + 1) ? safe : TextUnits::graphemePrefix(safe, limit) + QStringLiteral("…");
}

QString composedList(const std::vector<PanelModel::Section>& sections)
{
    QString text;
    QTextStream out(&text);
    out << "\nComposed list:\n";
    std::map<QString, int> rowOfID;
    int row = 0;
    int duplicates = 0;
    for (const PanelModel::Section& section : sections) {
        out << "  [" << printable(section.title.value_or(QStringLiteral("—"))) << "]\n";
        for (const ClipItem& item : section.items) {
            const QString title = TextUnits::graphemePrefix(printable(item.displayTitle()), dumpedTitleLimit);
            const QString shortID = item.id.left(8);
            if (const auto seen = rowOfID.find(item.id); seen != rowOfID.end()) {
                ++duplicates;
                out << "  ⚠️ " << row << "  id=" << shortID << " DUPLICATE of row " << seen->second << "  " << title << '\n';
            } else {
                out << "     " << row << "  id=" << shortID << "  " << padded(ItemKinds::toText(item.kind), 10) << "  "
                    << title << '\n';
            }
            // A repeated id now points at its latest row, so a third copy names the second.
            rowOfID[item.id] = row;
            ++row;
        }
    }
    out << "\n  " << row << " rows, " << duplicates << " duplicate ids\n";
    out.flush();
    return text;
}

namespace {

// Asks the process that holds the single-instance lock; takes the lock and makes no folder itself.
RunningTavrix askRunningTavrix()
{
    RunningTavrix running;
    const std::optional<QString> folder = SingleInstance::existingFolder();
    if (!folder)
        return running;
    const SingleInstance instance(*folder);
    if (!instance.heldByAnother())
        return running;
    running.state = RunningTavrix::State::silent;
    const std::optional<QStringList> answer = instance.handOff({QString::fromLatin1(SingleInstance::statusRequest)}, 2000);
    if (!answer)
        return running;
    running.state = RunningTavrix::State::answered;
    for (const QString& fact : *answer)
        if (fact.startsWith(QLatin1String("capture=")))
            running.capture = Settings::captureStateNamed(fact.mid(int(sizeof("capture=") - 1)));
    return running;
}

} // namespace

Probes Probes::system()
{
    return {SessionProbe::pasteAccess, SessionProbe::keyboardGrab, [] { return LoginItem::status().isOn(); },
        [] { return SessionSummary::describe(SessionSummary::current()); }, askRunningTavrix};
}

QString line(const QString& label, const QString& value, bool ok)
{
    return QStringLiteral("  %1 %2 %3\n").arg(ok ? QStringLiteral("✓") : QStringLiteral("✗"), padded(label, labelWidth), value);
}

QString printable(const QString& text)
{
    QString safe = text;
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = QChar(0xFFFD);
    }
    return safe;
}

namespace {

// What the integrity check found: damage, or why it could not be made (which is not damage).
struct IntegrityAnswer {
    std::optional<QString> damage;
    std::optional<SQLiteError> failure;
};

// The library as the report found it: the store, or why it could not be opened; and its integrity check,
// under way on a thread of its own.
struct OpenedLibrary {
    std::unique_ptr<ClipStore> store;
    std::optional<QString> failure; // the whole "Library" line's value when it could not be opened
    std::future<IntegrityAnswer> problem;
};

// A disk that fails a read is named as such, with where it fails, never called damage.
QString unreadable(const LibraryPaths& paths, const SQLiteError& error)
{
    const std::optional<ReadError> where = ReadError::find(paths.databaseFile());
    return QStringLiteral("could not read the library: %1").arg(where ? where->description() : error.message());
}

QString openingFailure(const std::exception& error, const LibraryPaths& paths)
{
    const QString cause = QString::fromUtf8(error.what());
    const auto* sqlite = dynamic_cast<const SQLiteError*>(&error);
    if (sqlite && sqlite->isIOError())
        return unreadable(paths, *sqlite);
    // A file the disk cannot read shows as malformed where the full-text tables read it.
    if (sqlite && sqlite->isCorrupt())
        return ReadError::find(paths.databaseFile()) ? unreadable(paths, *sqlite)
                                                     : QStringLiteral("damaged, fails its integrity check: %1").arg(cause);
    return QStringLiteral("could not open: %1").arg(cause);
}

OpenedLibrary openLibrary(const LibraryPaths& paths)
{
    OpenedLibrary library;
    // Not made here: the report writes nothing. (A file where the folder should be is opened, and fails.)
    const QFileInfo root(paths.root);
    if (!QFileInfo::exists(paths.databaseFile()) && (!root.exists() || root.isDir()))
        return library;
    try {
        library.store = std::make_unique<ClipStore>(paths);
    } catch (const std::exception& e) {
        library.failure = openingFailure(e, paths);
        return library;
    }
    // The check reads every page: the longest step of the report by far on a large library, so it runs
    // beside all the others, on connections of its own, and its result is awaited where it is printed.
    library.problem = std::async(std::launch::async, [store = library.store.get()] {
        // At the background's weight, with the threads it starts: on a busy processor the search timed
        // beside it (the one the panel meets, with no check beside it) is not held back by its turns.
        ThreadPriority::lowerToBackground();
        IntegrityAnswer answer;
        try {
            answer.damage = store->integrityProblem();
        } catch (const SQLiteError& e) {
            answer.failure = e;
        }
        return answer;
    });
    // As the application does at launch, so that the search timed below is the one the panel meets.
    library.store->prepareSearch();
    return library;
}

QString verdict(const RunningTavrix& running, bool canPaste, bool capturing, const SessionSummary::Summary& session,
    const QString& shortcut)
{
    if (running.state == RunningTavrix::State::notRunning)
        return QStringLiteral("Not ready: Tavrix is not running. Start it (tavrix), then run this report again.\n");
    if (!canPaste || !capturing)
        return QStringLiteral("Working, with limits. See the lines marked ✗ above.\n");
    if (!session.shortcutWorks)
        return QStringLiteral("Working, with limits: no shortcut opens Tavrix here yet. Bind one in the desktop's settings "
                              "that runs tavrix --open (see “summon” above).\n");
    return QStringLiteral("Ready — press %1.\n").arg(shortcut);
}

} // namespace

int report(const LaunchOptions& options, const LibraryPaths& paths, Settings& settings,
    const Probes& probes, QTextStream& out)
{
    OpenedLibrary library = openLibrary(paths);

    out << "Tavrix — diagnostics\n\n";

    // Without a session probe (tests of the other lines) the session counts as a desktop where all works.
    SessionSummary::Summary session;
    session.hasDisplay = session.shortcutWorks = true;
    if (probes.session) {
        session = probes.session();
        out << line(QStringLiteral("Session"), session.session, session.capturesEveryCopy);
        const QString indent(4 + labelWidth + 1, QLatin1Char(' '));
        out << indent << "capture: " << session.capture << '\n';
        out << indent << "summon: " << session.summon << '\n';
        out << indent << "paste: " << session.paste << '\n';
        if (!session.source.isEmpty())
            out << indent << "source: " << session.source << '\n';
    }

    // The keys the user presses: the desktop's own where its configuration binds them (sway), else Tavrix's.
    const QString shortcut = session.shortcut.isEmpty() ? settings.panelShortcut().displayString() : session.shortcut;

    const Accessibility::Access access = probes.pasteAccess();
    const bool canPaste = Accessibility::canType(access);
    out << line(QStringLiteral("Accessibility"), accessValue(access), canPaste);

    switch (probes.keyboardGrab()) {
    case SessionProbe::KeyboardGrab::held: out << line(QStringLiteral("Secure input"), QStringLiteral("ON (some app is capturing keys)"), false); break;
    case SessionProbe::KeyboardGrab::free: out << line(QStringLiteral("Secure input"), QStringLiteral("off"), true); break;
    case SessionProbe::KeyboardGrab::unchecked: out << line(QStringLiteral("Secure input"), QStringLiteral("not checked (no X11 display)"), true); break;
    }
    out << line(QStringLiteral("Open at login"), probes.opensAtLogin() ? QStringLiteral("on") : QStringLiteral("off"), true);

    // Capture is what the running Tavrix does, not what this process would do.
    RunningTavrix running{RunningTavrix::State::answered, settings.captureState()};
    if (probes.running) {
        running = probes.running();
        switch (running.state) {
        case RunningTavrix::State::notRunning: out << line(QStringLiteral("Tavrix"), QStringLiteral("not running"), false); break;
        case RunningTavrix::State::silent: out << line(QStringLiteral("Tavrix"), QStringLiteral("running, but does not answer"), false); break;
        case RunningTavrix::State::answered: out << line(QStringLiteral("Tavrix"), QStringLiteral("running"), true); break;
        }
    }
    const bool capturing = running.capture == Settings::CaptureState::running && session.hasDisplay;
    if (running.state == RunningTavrix::State::notRunning)
        out << line(QStringLiteral("Capture"), QStringLiteral("none: Tavrix is not running"), false);
    else if (!running.capture)
        out << line(QStringLiteral("Capture"), QStringLiteral("unknown: Tavrix did not say"), false);
    else if (*running.capture == Settings::CaptureState::off)
        out << line(QStringLiteral("Capture"), QStringLiteral("off in settings"), false);
    else if (!session.hasDisplay)
        out << line(QStringLiteral("Capture"), QStringLiteral("none: no display to watch"), false);
    else
        out << line(QStringLiteral("Capture"), Settings::captureStateName(*running.capture), capturing);
    UserDefaults& defaults = settings.defaults();
    out << line(QStringLiteral("Excluded apps"), QString::number(settings.excludedBundleIDs().size()), true);
    const qint64 retention = defaults.integerForKey(QString::fromLatin1(Settings::historyRetentionDaysKey));
    out << line(QStringLiteral("Retention"), retention == 0 ? QStringLiteral("forever") : QStringLiteral("%1 days").arg(retention), true);

    if (!library.store && !library.failure) {
        out << line(QStringLiteral("Library"), QStringLiteral("none yet: Tavrix makes it when it first starts"), true);
        out << '\n' << verdict(running, canPaste, capturing, session, shortcut);
        out.flush();
        return 0;
    }
    if (library.failure) {
        out << line(QStringLiteral("Library"), *library.failure, false);
        out.flush();
        return 1;
    }
    ClipStore* store = library.store.get();

    // What follows the "Library" line is written aside until the check has answered.
    QString rest;
    QTextStream after(&rest);
    const qint64 total = store->count();
    const QString size = QStringLiteral("%1 items, %2").arg(total).arg(QLocale().formattedDataSize(store->databaseSizeBytes(), 1, QLocale::DataSizeSIFormat));

    ClipStore::Filter firstPageFilter;
    firstPageFilter.limit = 150;
    std::vector<ClipItem> firstPage;
    const double pageTime = millisecondsOf([&] { firstPage = store->items(firstPageFilter); });
    after << line(QStringLiteral("First page"), QString::asprintf("%.2f ms for %d rows (budget 16 ms)", pageTime, int(firstPage.size())),
        pageTime < budgetMilliseconds);

    if (total >= 1) {
        const QString query = firstPage.empty() ? QStringLiteral("the") : TextUnits::graphemePrefix(firstPage.front().displayTitle(), 4);
        ClipStore::Filter searchFilter;
        searchFilter.limit = 500;
        size_t hits = 0;
        store->awaitSearchReady();
        const double searchTime = millisecondsOf([&] { hits = store->search(query, searchFilter).size(); });
        after << line(QStringLiteral("Search"),
            QString::asprintf("%.2f ms, %d hits for \"", searchTime, int(hits)) + printable(query) + QStringLiteral("\" (budget 16 ms)"),
            searchTime < budgetMilliseconds);
    }

    if (!firstPage.empty()) {
        // The rows the panel would really show first, pinned ones included, numbered as it numbers them.
        after << "\nWhat " << shortcut << " would show:\n";
        int n = 0;
        for (const PanelModel::Section& section : PanelModel::build(QString(), *store))
            for (const ClipItem& item : section.items)
                if (++n <= listedRows)
                    after << "  Ctrl+" << n << "  " << cutTitle(RowTitle::title(item), listedTitleLimit) << '\n';
    }
    if (options.dumpList())
        after << composedList(PanelModel::build(QString(), *store));
    after.flush();

    const IntegrityAnswer answer = library.problem.get();
    if (answer.failure && (answer.failure->isIOError() || ReadError::find(paths.databaseFile()))) {
        out << line(QStringLiteral("Library"), size + QStringLiteral("; ") + printable(unreadable(paths, *answer.failure)), false);
    } else if (answer.failure) {
        out << line(QStringLiteral("Library"), size + QStringLiteral("; its integrity could not be checked: ")
            + printable(QString::fromUtf8(answer.failure->what())), false);
    } else if (const std::optional<QString>& problem = answer.damage) {
        try {
            store->readEveryRow(); // items that cannot be read: reported as a library that cannot be opened
        } catch (const SQLiteError& e) {
            out << line(QStringLiteral("Library"), openingFailure(e, paths), false);
            out.flush();
            return 1;
        }
        out << line(QStringLiteral("Library"), size + QStringLiteral("; damaged, fails its integrity check: ") + printable(*problem), false);
    } else {
        out << line(QStringLiteral("Library"), size, true);
    }
    out << rest;

    out << '\n' << verdict(running, canPaste, capturing, session, shortcut);
    out.flush();
    return 0;
}

int run(const LaunchOptions& options, QTextStream& out)
{
    // Read as they are: the one-time copy of older settings is the application's to make.
    Settings settings(std::make_shared<UserDefaults>(), false);
    return report(options, LibraryPaths::defaultPaths(options), settings, Probes::system(), out);
}

} // namespace Doctor
