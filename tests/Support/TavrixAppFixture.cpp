/*
 * Runs the real application as a child process whose home, XDG folders and settings all lie under
 * one temporary root. SetUp prepares the folders, launch starts the long-lived `app` and waits for
 * its instance socket, and launchAgain and run start further processes with the same environment.
 * What the application stored is checked from outside by opening its SQLite file. The free
 * functions at the end find its windows through xdotool and tell them apart by width.
 */
#include "Support/TavrixAppFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sqlite3.h>

#include "Store/ClipStore.h"
#include "Support/Xclip.h"

void TavrixAppFixture::SetUp()
{
    ASSERT_TRUE(root.isValid());
    for (const char* folder : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(root.filePath(folder));
    // XDG_RUNTIME_DIR must be accessible to its owner alone, and mkpath leaves the mode to the
    // umask.
    QFile::setPermissions(root.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A returning user: the first-run window would be the window in front, and copies made while
    // Tavrix's own window is in front are not recorded.
    QSettings conf(root.filePath("config/Tavrix/Tavrix.conf"), QSettings::IniFormat);
    // QSettings writes to disk at the latest when `conf` is destroyed at the end of SetUp, so the
    // value is in the file before a test launches anything.
    conf.setValue("hasCompletedOnboarding", true);
}

void TavrixAppFixture::TearDown()
{
    // Waiting after the kill makes sure neither process is still writing under the temporary root
    // when the fixture's members are destroyed.
    for (QProcess* process : {&app, &helper}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

QProcessEnvironment TavrixAppFixture::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root.filePath("home"));
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("XDG_DATA_HOME", root.filePath("data"));
    env.insert("XDG_CACHE_HOME", root.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    // Forces the X11 platform, also in a Wayland session, because xdotool can only find X windows.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TAVRIX_FETCH_POLICY", "off");
    // Applied last so that a test can override the values above. An empty value removes the
    // variable instead of setting it to nothing.
    for (auto it = environmentChanges.cbegin(); it != environmentChanges.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    return env;
}

QStringList TavrixAppFixture::everything() const
{
    QStringList found;
    // Hidden adds dot files, and System adds entries such as sockets, which a plain listing leaves
    // out.
    QDirIterator it(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    // The iterator promises no order; sorting lets two listings be compared directly.
    found.sort();
    return found;
}

QString TavrixAppFixture::socketPath() const
{
    return root.filePath("runtime/Tavrix/instance");
}

LibraryPaths TavrixAppFixture::library() const
{
    return LibraryPaths{root.filePath("data/Tavrix")};
}

void TavrixAppFixture::launch(const QStringList& arguments, bool captureErrors)
{
    // A killed process leaves its socket file behind. If it stayed, the wait below would end at
    // once, before the new process is listening.
    QFile::remove(socketPath());
    appErrors_.clear();
    app.setProcessEnvironment(environment());
    // With captureErrors the output is kept for appErrors(); otherwise it goes straight to the
    // test's own standard error and appErrors() stays empty.
    app.setProcessChannelMode(captureErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    app.start(program_, arguments);
    ASSERT_TRUE(app.waitForStarted());
    // Also ends when the process exits, so a failed start does not cost the full 20 seconds; the
    // next assertion tells the two outcomes apart.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socketPath()) || app.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(app.state(), QProcess::Running) << appErrors().toStdString();
}

QString TavrixAppFixture::appErrors()
{
    // Reading drains the process's buffer, so the pieces are added up and each call returns
    // everything since the last launch.
    appErrors_ += QString::fromUtf8(app.readAllStandardError());
    return appErrors_;
}

std::pair<int, QString> TavrixAppFixture::launchAgain(const QStringList& arguments)
{
    // `helper` is a separate process object, so `app` can keep running as the first instance.
    // After 20 seconds the result is -1 with no text, and a helper still running is left for
    // TearDown to kill.
    helper.setProcessEnvironment(environment());
    helper.start(program_, arguments);
    if (!helper.waitForFinished(20000))
        return {-1, {}};
    return {helper.exitCode(), QString::fromUtf8(helper.readAllStandardError())};
}

TavrixAppFixture::Finished TavrixAppFixture::run(const QStringList& arguments, int milliseconds)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program_, arguments);
    Finished finished;
    // The event loop runs meanwhile, so the test's own X clients keep answering.
    const bool ended = process.waitForStarted() && waitUntil([&] { return process.state() == QProcess::NotRunning; }, milliseconds);
    // Covers both a process that never started and one that outlived the time limit; whatever it
    // printed until then is still collected below.
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        // Set only for a normal exit; after a crash or a timeout, status keeps the value Finished
        // starts with.
        finished.status = process.exitCode();
    }
    finished.out = QString::fromUtf8(process.readAllStandardOutput());
    finished.errors = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

QStringList TavrixAppFixture::storedTexts() const
{
    QStringList texts;
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(library().databaseFile());
    // Without the create flag a missing database is an error and not a new empty file, so asking
    // before the application has made its library gives an empty list.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // The application may be writing at the same moment; SQLite then retries for up to 2
        // seconds before reporting the database as busy.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* statement = nullptr;
        // rowid settles the order of items that share a created_at value.
        const int prepared = sqlite3_prepare_v2(db, "SELECT text FROM items ORDER BY created_at, rowid", -1, &statement, nullptr);
        if (prepared != SQLITE_OK)
            ADD_FAILURE() << "library not readable: " << sqlite3_errmsg(db);
        if (prepared == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                texts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        // The statement has to be finalized before the close, because sqlite3_close refuses a
        // connection that still has one.
        sqlite3_finalize(statement);
    }
    // SQLite usually supplies a handle even when opening fails, so the close stands outside the
    // branch.
    sqlite3_close(db);
    return texts;
}

bool TavrixAppFixture::libraryIsSound() const
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(library().databaseFile());
    // Each step runs only if the one before it succeeded. integrity_check answers with the single
    // row "ok" when it finds nothing wrong, and with descriptions of the problems otherwise.
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW
        && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
    // Finalizing a null statement does nothing, so this also holds when the chain stopped before
    // the prepare.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (!ok)
        return false;
    // A second check, made after the raw connection is closed: the application's own store must
    // open the library and count as many items as plain SQL reads. An exception from the store
    // counts as unsound.
    try {
        ClipStore store(library());
        return store.count() == storedTexts().size();
    } catch (const std::exception&) {
        return false;
    }
}

bool TavrixAppFixture::waitForText(const QString& text, int milliseconds)
{
    // Each poll opens the database afresh and looks for an item equal to the whole text, not one
    // containing it.
    const bool found = waitUntil([&] { return storedTexts().contains(text); }, milliseconds);
    if (!found)
        ADD_FAILURE() << "not stored: " << text.toStdString() << "; the application "
                      << (app.state() == QProcess::Running ? "runs" : "ended with " + std::to_string(app.exitCode()))
                      << "; stored: " << storedTexts().join(", ").toStdString() << "; files: " << QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(" ").toStdString() << " / " << QDir(root.filePath("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(" ").toStdString();
    return found;
}

// Waits up to 10 seconds and returns the trimmed output; it is empty when xdotool printed nothing,
// so callers see a failure as no result.
QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Returns the id of the first visible window of class name "tavrix" whose width lies in the range,
// both ends included, or an empty string.
QString tavrixWindow(int minimumWidth, int maximumWidth)
{
    for (const QString& window : xdotool({"search", "--onlyvisible", "--classname", "tavrix"}).split('\n', Qt::SkipEmptyParts)) {
        const QString geometry = xdotool({"getwindowgeometry", "--shell", window});
        const qsizetype at = geometry.indexOf("WIDTH=");
        // Skips the six characters of "WIDTH=" and reads to the end of the line, so "WIDTH=640"
        // followed by "HEIGHT=480" gives 640. Without the key the width is -1, which is below the
        // ranges used here.
        const int width = at >= 0 ? geometry.mid(at + 6).section('\n', 0, 0).toInt() : -1;
        if (width >= minimumWidth && width <= maximumWidth)
            return window;
    }
    return {};
}

// The three ranges meet without overlapping: a window 48 wide is the tray icon, 300 the menu and
// 900 the panel. Moving one limit means moving its neighbour's too.
QString trayIconWindow()
{
    return tavrixWindow(1, 64);
}

QString panelWindow()
{
    return tavrixWindow(500, 100000);
}

QString menuWindow()
{
    return tavrixWindow(65, 499);
}
