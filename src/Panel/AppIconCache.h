#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <optional>
#include <unordered_map>

// Application icons by identity (desktop-file id), looked up once per identity per process: misses are
// remembered too, and the table never shrinks. Main thread only.
class AppIconCache {
public:
    using Lookup = std::function<std::optional<QIcon>(const QString& identity)>;

    static AppIconCache& shared();

    explicit AppIconCache(Lookup lookup = systemIcon);

    // No icon, and nothing remembered, for an absent or empty identity.
    std::optional<QIcon> icon(const std::optional<QString>& bundleID);
    size_t entryCount() const { return icons_.size(); }

    // The icon of the application's desktop entry (its Icon= name in the icon theme, or a file).
    static std::optional<QIcon> systemIcon(const QString& identity);

private:
    Lookup lookup_;
    std::unordered_map<QString, std::optional<QIcon>> icons_;
};
