#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/PasteKey.h"

// The window in front on KWin, which lists its windows to no other program: a small script of Tavrix's
// own, loaded into KWin through its scripting interface on the session bus (org.kde.KWin /Scripting),
// reports each window that becomes the active one back to this object (`objectPath` on `bus`). Only the
// connection that owns org.kde.KWin is believed: another program on the bus cannot name the window in
// front. Every call is asynchronous and bounded; the object lives on the main thread, its answers are
// read from any thread. The script is unloaded when the object goes (`stop`), and a script a killed
// process left under the same plugin name is unloaded before the new one loads.
class KWinActiveWindow final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tavrix.ActiveWindow")

public:
    struct Window {
        QString resourceClass;   // the Wayland app id, or an X11 window's WM_CLASS class (KWin lowers it)
        QString resourceName;    // an X11 window's WM_CLASS instance; the program's name for a Wayland one
        QString desktopFileName; // the desktop entry KWin found for it, without ".desktop"
        qint64 pid = 0;
        quint32 x11Window = 0;   // an XWayland window's X11 id; 0 for a Wayland-native window
        QString caption;

        // The names a paste key is chosen by.
        WindowApplication application() const;
        bool operator==(const Window&) const = default;
    };

    // `absent`: nobody owns org.kde.KWin on the bus (another compositor), so nothing was asked.
    enum class State { starting, reporting, unavailable, absent };
    struct Status {
        State state = State::starting;
        QString problem; // why it is unavailable, in words ("KWin is not on the session bus")
    };

    static constexpr const char* pluginName = "app.tavrix.ActiveWindow";
    // Where the script calls: the plugin name as a path ("/app/tavrix/ActiveWindow"), so that watchers
    // under other names may share a connection.
    static QString objectPath(const QString& plugin);
    // How long each call to KWin, and the script's first report after it runs, may take. KWin answers
    // in milliseconds when idle; the bound is for a machine busy at login.
    static constexpr int callBound = 15000;

    // Nothing is asked until `start`. The script is written to `scriptFolder` (a private folder: the file
    // is 0600) under `plugin`'s name, which is also the one KWin keeps it by.
    KWinActiveWindow(QDBusConnection bus, QString scriptFolder, QString plugin = QString::fromLatin1(pluginName),
        QObject* parent = nullptr);
    ~KWinActiveWindow() override;

    // Asks who owns org.kde.KWin, then loads and runs the script. Returns at once.
    void start();
    // Unloads the script (sent, not waited for) and removes its file; reports after it are ignored.
    void stop();

    Status status() const;
    // The active window as KWin last reported it; none before the first report or when none is active.
    std::optional<Window> active() const;
    // The last window reported active that is not one of this process's own: the one KWin gives the
    // keyboard back to when Tavrix's window goes.
    std::optional<Window> lastOther() const;

    // The process's one, where the application made it (in a Wayland session); none elsewhere.
    static std::shared_ptr<KWinActiveWindow> shared();
    static void setShared(std::shared_ptr<KWinActiveWindow> watcher);

    // Whether KWin's scripting reports the window in front to a process on `bus`: loads the script under
    // a plugin name of its own into a private folder of the runtime folder, waits (running an event loop,
    // so not for the application's main thread) for the first report or the bound, and unloads it.
    static Status probe(QDBusConnection bus);

    // The script's text for an object at `path` of a process whose unique bus name is `service`.
    static QString scriptText(const QString& service, const QString& path);

Q_SIGNALS:
    void statusChanged();
    void activeWindowChanged();

public Q_SLOTS:
    // The script's report (the bus calls only public slots); a call from anywhere but KWin's own
    // connection, this process included, counts for nothing.
    Q_SCRIPTABLE void activated(const QString& resourceClass, const QString& resourceName,
        const QString& desktopFileName, int pid, int x11Window, const QString& caption);

private:
    void setStatus(State state, const QString& problem = {});
    void fail(const QString& problem) { setStatus(State::unavailable, problem); }
    // Sends `method` of KWin's scripting (or of the script object at `path`); `answered` gets the reply.
    void callKWin(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
        std::function<void(const QDBusMessage&)> answered);
    void ownerKnown(const QString& owner);
    void loaded(int id);
    bool writeScript();

    QDBusConnection bus_;
    QString scriptFolder_;
    QString plugin_;
    QString scriptPath_;
    bool registered_ = false;
    bool stopped_ = false;
    QString kwinOwner_; // the unique name whose reports count; empty until known

    mutable std::mutex mutex_;
    Status status_;
    std::optional<Window> active_;
    std::optional<Window> lastOther_;
};
