#pragma once

#include <QIcon>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

#include "App/Onboarding/TrayPlace.h"
#include "App/StatusMenu.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

// Tavrix's item in the desktop's tray (a StatusNotifier item or an XEmbed tray icon, whichever the
// desktop offers) with its menu. The menu is built afresh from `State` before it opens, and also when
// told that something it shows changed, since some trays copy the menu before showing it. Main thread.
class StatusItem final : public QObject {
    Q_OBJECT
public:
    struct State {
        bool trusted = false;
        bool paused = false;
        long long count = 0;
        bool shortcutRegistered = true; // false: another program holds the keys
        bool shortcutOpensPanel = true; // false: the keys do nothing here (not bound, or held elsewhere)
        Shortcut shortcut;
        QString desktopKeys; // the keys as the desktop that bound the shortcut names them, if it said
        // The end of a timed pause (seconds since 1970), when one runs.
        std::optional<double> pauseEnds;
        // Why Tavrix's connection to the Wayland compositor is down, while it is.
        QString connectionProblem;
        bool connecting = false; // the compositor has not answered the open connection yet
    };
    // The menu for `state`, each entry's trigger calling `perform`.
    static void fill(QMenu& menu, const State& state, const std::function<void(const StatusMenu::Entry&)>& perform);
    // Fills the menu afresh; answers the end of a timed pause that is running, if any.
    using Filler = std::function<std::optional<double>(QMenu& menu)>;

    static constexpr int glyphHeight = 17;

    explicit StatusItem(Filler fill, QObject* parent = nullptr);
    ~StatusItem() override;

    // Builds the menu again on the next turn of the event loop (several changes make one rebuild).
    void scheduleRebuild();
    void rebuild();
    QMenu& menu() { return *menu_; }
    bool trayAvailable() const;
    // Where the item shows: none without a tray; else the panel's edge, from where the tray is when the
    // server tells (an XEmbed tray's window), or from the desktop's name.
    TrayPlace trayPlace() const;
    // Shows a desktop notification from the tray item; false when there is no tray to show it.
    bool showMessage(const QString& title, const QString& text);

    // The item's image: the product mark 17 px high, else the clipboard symbol, else the application icon.
    static QIcon menuBarIcon();
    // The size the mark is shown at: 17 high, the width by its aspect ratio, rounded half away from zero.
    static QSize glyphSize(const QSizeF& own);

private:
    Filler fill_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    QTimer* pauseEnd_ = nullptr;
    bool rebuildScheduled_ = false;
};
