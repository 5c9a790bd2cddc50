#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// The desktop portal (1.16) and its KDE backend (5.27) as Debian 12 ships them, started on the session's
// bus with the desktop named KDE, as Plasma starts them. They are unpacked by scripts/install-deps into
// /opt/tavrix-tests/kde-portal ($TAVRIX_KDE_PORTAL names another folder), not installed: installed,
// their D-Bus services would answer on every test's bus, and many tests need a bus without a portal.
// What the backend opens (its shortcut settings page) is written down, not opened. Stopped when the
// object goes.
class KdeDesktopPortal {
public:
    KdeDesktopPortal();
    ~KdeDesktopPortal();
    KdeDesktopPortal(const KdeDesktopPortal&) = delete;
    KdeDesktopPortal& operator=(const KdeDesktopPortal&) = delete;

    static QString folder();
    bool isUnpacked() const { return unpacked_; }
    // The portal and its backend answer on the bus.
    bool isValid() const { return valid_; }
    // What the backend asked the desktop to open, in order.
    QStringList opened() const;
    // What the three processes wrote, for a failure's message.
    QString log() const;

private:
    void start(const QString& program, const QStringList& arguments, const QStringList& environment);

    QTemporaryDir scratch_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    bool unpacked_ = false;
    bool valid_ = false;
};
