#pragma once

#include <QString>

// Tavrix's desktop entry as a package installs it, naming `program`, in the applications folder of the
// session's compositor (TAVRIX_SESSION_DATA_HOME, set by scripts/with-wayland): what KWin reads to grant
// a program the interfaces its entry asks for. Removed when the object goes.
class InstalledDesktopEntry {
public:
    explicit InstalledDesktopEntry(const QString& program);
    ~InstalledDesktopEntry();
    InstalledDesktopEntry(const InstalledDesktopEntry&) = delete;
    InstalledDesktopEntry& operator=(const InstalledDesktopEntry&) = delete;

    bool isValid() const { return valid_; }
    QString path() const { return path_; }

private:
    QString path_;
    bool valid_ = false;
};
