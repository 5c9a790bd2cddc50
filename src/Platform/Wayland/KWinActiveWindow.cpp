/*
 * Learns which window is in front by having KWin run a small script that calls back over D-Bus.
 * start() exports this object and asks who owns KWin's bus name; ownerKnown() writes the script
 * and has it loaded, loaded() has it run, and the reports arrive in activated(). Each step begins
 * in the answer to the one before, so nothing here blocks except probe(), which waits in an event
 * loop of its own. Results and status are kept under mutex_ and announced by signals, and stop()
 * takes down what was set up.
 */
#include "Platform/Wayland/KWinActiveWindow.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Util/Log.h"

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

// The pointer is never freed, so no watcher is destroyed by the static destructors at exit; it
// goes when setShared() replaces it and the last other holder lets go.
std::shared_ptr<KWinActiveWindow>& sharedWatcher()
{
    static auto* watcher = new std::shared_ptr<KWinActiveWindow>();
    return *watcher;
}

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString quoted(const QString& text)
{
    // A JSON string is a JavaScript string literal.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only arrays and objects at the top, so the text is wrapped in an array
    // and the brackets are cut off again: ["a.b"] becomes "a.b" with its quotes.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

WindowApplication KWinActiveWindow::Window::application() const
{
    return {desktopFileName.isEmpty() ? resourceClass : desktopFileName, resourceName, resourceClass};
}

KWinActiveWindow::KWinActiveWindow(QDBusConnection bus, QString scriptFolder, QString plugin, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), scriptFolder_(std::move(scriptFolder)), plugin_(std::move(plugin))
{
}

KWinActiveWindow::~KWinActiveWindow()
{
    stop();
}

// The caller's copy keeps the watcher alive even if setShared() replaces it meanwhile.
std::shared_ptr<KWinActiveWindow> KWinActiveWindow::shared()
{
    std::lock_guard lock(sharedMutex());
    return sharedWatcher();
}

// If this held the last reference, the old watcher's destructor and its stop() run while the mutex
// is held, so neither may call shared() or setShared().
void KWinActiveWindow::setShared(std::shared_ptr<KWinActiveWindow> watcher)
{
    std::lock_guard lock(sharedMutex());
    sharedWatcher() = std::move(watcher);
}

// D-Bus object paths allow no dots, so "a.b" becomes "/a/b". Registering, unregistering and the
// script all rely on this one form.
QString KWinActiveWindow::objectPath(const QString& plugin)
{
    QString path = QLatin1Char('/') + plugin;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    return path;
}

// The arguments of callDBus must keep the order and types of activated(): three strings, two
// integers, one string. "| 0" turns an undefined or null number into 0. The script connects to the
// signal before its first report, so no later change is missed.
QString KWinActiveWindow::scriptText(const QString& service, const QString& path)
{
    // KWin 5.27's scripting: `workspace.activeClient`, `workspace.clientActivated(client)`, which gives
    // null when no window is active; a window's `windowId` is its X11 id, undefined for a Wayland one.
    // The first report is sent at once, whatever is active, so the answer comes even while no window is.
    return QStringLiteral(
               "// Tells Tavrix which window is active, whenever another one becomes it.\n"
               "function text(value) { return value ? String(value) : \"\"; }\n"
               "function report(window) {\n"
               "    callDBus(%1, %2, %3, \"activated\",\n"
               "        window ? text(window.resourceClass) : \"\", window ? text(window.resourceName) : \"\",\n"
               "        window ? text(window.desktopFileName) : \"\", window ? (window.pid | 0) : 0,\n"
               "        window ? (window.windowId | 0) : 0, window ? text(window.caption) : \"\");\n"
               "}\n"
               "workspace.clientActivated.connect(report);\n"
               "report(workspace.activeClient);\n")
        .arg(quoted(service), quoted(path), quoted(QStringLiteral("app.tavrix.ActiveWindow")));
}

KWinActiveWindow::Status KWinActiveWindow::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<KWinActiveWindow::Window> KWinActiveWindow::active() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

// Stays as it was while Tavrix's own window or no window is in front.
std::optional<KWinActiveWindow::Window> KWinActiveWindow::lastOther() const
{
    std::lock_guard lock(mutex_);
    return lastOther_;
}

// The same state with the same problem is neither logged nor announced again. The signal goes out
// after the lock is released, because a directly connected slot may call status(), which takes the
// same mutex.
void KWinActiveWindow::setStatus(State state, const QString& problem)
{
    {
        std::lock_guard lock(mutex_);
        if (status_.state == state && status_.problem == problem)
            return;
        status_ = {state, problem};
    }
    if (state == State::unavailable)
        Log::warning(Log::ui(), "KWin does not tell the window in front: %s", qPrintable(problem));
    Q_EMIT statusChanged();
}

// `answered` also runs for an error or a timeout, so it has to check the reply's type where
// success matters. A call never starts KWin if it is not running.
void KWinActiveWindow::callKWin(const QString& path, const QString& interface, const QString& method,
    const QVariantList& arguments, std::function<void(const QDBusMessage&)> answered)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kwinService, path, interface, method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    // Owned by this object: an answer after it has gone reaches nobody.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callBound), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, answered = std::move(answered)] {
        // The watcher is still sending its signal here, so it is deleted later; its reply stays
        // readable until then.
        watcher->deleteLater();
        answered(watcher->reply());
    });
}

void KWinActiveWindow::start()
{
    if (!bus_.isConnected()) {
        fail(QStringLiteral("no session bus"));
        return;
    }
    // The object is exported before any script runs, since the first report comes as soon as the
    // script does.
    registered_ = bus_.registerObject(objectPath(plugin_), this, QDBusConnection::ExportScriptableSlots);
    if (!registered_) {
        fail(QStringLiteral("the session bus did not take Tavrix's object"));
        return;
    }
    // The answer is the unique connection name behind the well-known one, in a form like ":1.20".
    // activated() compares it with the sender of each report.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask.setArguments({kwinService});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, callBound), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            setStatus(State::absent, QStringLiteral("KWin is not on the session bus"));
            return;
        }
        ownerKnown(reply.arguments().constFirst().toString());
    });
}

bool KWinActiveWindow::writeScript()
{
    scriptPath_ = scriptFolder_ + QLatin1Char('/') + plugin_ + QStringLiteral(".js");
    // The script calls this connection by its unique name, so no well-known name has to be
    // claimed.
    const QByteArray text = scriptText(bus_.baseService(), objectPath(plugin_)).toUtf8();
    const QByteArray path = QFile::encodeName(scriptPath_);
    // Never through a link another user left; only this user may read what KWin is to run.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The mode given to open() counts only for a new file; one that was already there would keep
    // its old permissions.
    bool written = ::fchmod(fd, 0600) == 0;
    // write() may take only part: of 600 bytes it may accept 400, and the next round sends the
    // other 200. An interrupted call is repeated with `done` unchanged; any other error, or 0
    // bytes, ends the loop as a failure.
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    // close() comes first in the condition, so the descriptor is closed after a failed write too.
    return ::close(fd) == 0 && written;
}

void KWinActiveWindow::ownerKnown(const QString& owner)
{
    // The owner's name may arrive after stop(), and no script may be written then.
    if (stopped_)
        return;
    // Set before the script can run, because activated() refuses reports while this is empty.
    kwinOwner_ = owner;
    if (scriptFolder_.isEmpty() || !writeScript()) {
        fail(QStringLiteral("the script could not be written to %1").arg(scriptFolder_));
        return;
    }
    // A script of the same name still loaded (a process of Tavrix that was killed) goes first: KWin
    // loads no second one under a name it holds.
    callKWin(scriptingPath, scriptingInterface, QStringLiteral("unloadScript"), {plugin_}, [this](const QDBusMessage&) {
        callKWin(scriptingPath, scriptingInterface, QStringLiteral("loadScript"), {scriptPath_, plugin_},
            [this](const QDBusMessage& reply) {
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    fail(QStringLiteral("KWin offers no scripting here (%1)").arg(reply.errorMessage()));
                    return;
                }
                loaded(reply.arguments().constFirst().toInt());
            });
    });
}

void KWinActiveWindow::loaded(int id)
{
    if (id < 0) {
        fail(QStringLiteral("KWin's scripting did not load the script"));
        return;
    }
    // KWin 5.27 puts each loaded script at /<its number>, which is how many it held before: after another
    // program unloads one of several, the number (and path) may be one still taken, and the script does
    // not run; then no report comes, and the status says so.
    callKWin(QStringLiteral("/%1").arg(id), QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"), {},
        [this](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage) {
                fail(QStringLiteral("KWin did not run the script (%1)").arg(reply.errorMessage()));
                return;
            }
            // An answer to "run" does not prove that the script works; only a report moves the
            // state on from starting. callBound is in milliseconds.
            QTimer::singleShot(callBound, this, [this] {
                if (status().state == State::starting)
                    fail(QStringLiteral("KWin's script did not report within %1 s").arg(callBound / 1000));
            });
        });
}

void KWinActiveWindow::activated(const QString& resourceClass, const QString& resourceName,
    const QString& desktopFileName, int pid, int x11Window, const QString& caption)
{
    // Any program on the session bus can call here: only KWin's own connection names the window in front.
    if (!calledFromDBus() || stopped_ || kwinOwner_.isEmpty() || message().service() != kwinOwner_) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only KWin reports the active window"));
        return;
    }
    // Three empty names and a pid of 0 mean that no window is active, as the script sends for
    // null; the caption and the X11 id do not count.
    std::optional<Window> window;
    if (!resourceClass.isEmpty() || !resourceName.isEmpty() || !desktopFileName.isEmpty() || pid > 0)
        window = Window{resourceClass, resourceName, desktopFileName, pid, quint32(x11Window), caption};
    {
        std::lock_guard lock(mutex_);
        active_ = window;
        // If an editor is in front and then Tavrix's own window, active_ is Tavrix's while
        // lastOther_ is still the editor's.
        if (window && window->pid != QCoreApplication::applicationPid())
            lastOther_ = window;
    }
    // Announces a change only on the first report or after another state; activeWindowChanged
    // follows every accepted report.
    setStatus(State::reporting);
    Q_EMIT activeWindowChanged();
}

// May be called more than once; the destructor calls it too.
void KWinActiveWindow::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    if (registered_)
        bus_.unregisterObject(objectPath(plugin_));
    // Without an owner the start never got as far as loading a script, so there is none to unload.
    if (!kwinOwner_.isEmpty()) {
        // Sent, never waited for: this runs as the application quits.
        QDBusMessage unload = QDBusMessage::createMethodCall(kwinService, scriptingPath, scriptingInterface,
            QStringLiteral("unloadScript"));
        unload.setArguments({plugin_});
        unload.setAutoStartService(false);
        bus_.send(unload);
    }
    if (!scriptPath_.isEmpty())
        QFile::remove(scriptPath_);
}

// Runs one whole start under a time limit and returns how it ended. The folder is declared before
// the watcher and so outlives it: the watcher removes its script first, then the folder goes.
KWinActiveWindow::Status KWinActiveWindow::probe(QDBusConnection bus)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QTemporaryDir folder(runtime + QStringLiteral("/tavrix-kwin-XXXXXX")); // made 0700
    if (runtime.isEmpty() || !folder.isValid())
        return {State::unavailable, QStringLiteral("no private folder for the script")};
    // The suffix gives the probe its own script name and object path, so its unloading does not
    // touch a script loaded under pluginName itself.
    KWinActiveWindow watcher(std::move(bus), folder.path(), QString::fromLatin1(pluginName) + QStringLiteral(".probe"));
    QEventLoop loop;
    connect(&watcher, &KWinActiveWindow::statusChanged, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    watcher.start();
    // start() may have settled the status before returning. Its signal came before the loop ran
    // and could not end it, so waiting then would last the full limit.
    if (watcher.status().state == State::starting) {
        bound.start(2 * callBound);
        loop.exec();
    }
    Status status = watcher.status();
    // Still starting means that the timer ended the loop, not a status change.
    if (status.state == State::starting)
        status = {State::unavailable, QStringLiteral("KWin did not answer within %1 s").arg(2 * callBound / 1000)};
    return status;
}
