#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// The installed applications' desktop entries ($XDG_DATA_HOME and $XDG_DATA_DIRS "applications"
// folders), read once. An application's identity is its desktop-file id without ".desktop".
class DesktopEntryIndex {
public:
    struct Entry {
        QString identity;
        QString path;
        QString name; // localised Name=, else Name=
        QString startupWMClass;
        QString icon;
        bool hidden = false; // NoDisplay=true or Hidden=true: not offered in lists of applications
        QString program;     // the file name of the program Exec= runs, e.g. "mousepad"
        bool terminal = false; // Categories= lists TerminalEmulator
    };

    DesktopEntryIndex(); // scans the standard folders
    explicit DesktopEntryIndex(const QStringList& applicationFolders);

    // The process-wide index, built on first use.
    static const DesktopEntryIndex& shared();

    const Entry* entry(const QString& identity) const;
    // Every entry found, one per identity, in the order the folders were read.
    const std::vector<Entry>& entries() const { return entries_; }
    // The identity of a window's WM_CLASS: an entry whose StartupWMClass is the instance, then the class;
    // then one whose identity is the instance, then the class (also without regard to case); then one
    // whose identity's last dotted part, else whose Exec program, is the instance or the class (without
    // regard to case), so "mousepad" finds "org.xfce.mousepad" with or without a session bus.
    std::optional<QString> identityForWindowClass(const QString& instance, const QString& windowClass) const;
    // The identity of a Wayland application id: the entry of that very id (a trailing ".desktop" aside),
    // else as a window class would match, the id's last dotted part standing for the class (so
    // "org.kde.kcalc" also finds "kcalc"); none when no entry matches.
    std::optional<QString> identityForAppId(const QString& appId) const;
    static std::optional<Entry> parse(const QString& path, const QString& identity);
    // The same for the file's contents, read already.
    static std::optional<Entry> parse(const QString& path, const QString& identity, const QByteArray& contents);
    // The largest entry read.
    static constexpr qint64 kMostBytes = 1024 * 1024;

private:
    void scan(const QString& folder);

    std::vector<Entry> entries_;
    QHash<QString, qsizetype> byIdentity_;
};
