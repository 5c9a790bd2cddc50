#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <mutex>
#include <optional>

// A user-defaults domain kept as an INI file: the domain "app.tavrix.Tavrix" lives in
// <config root>/Tavrix/Tavrix.conf, where the config root is $XDG_CONFIG_HOME (else ~/.config).
// Registered defaults live in memory only and answer reads of keys that hold nothing. Nothing is cached:
// every call reads the file afresh, so another process's writes show at the next read. Writes reach the
// disk before the call returns. Safe to use from any thread.
class UserDefaults {
public:
    static constexpr const char* standardDomain = "app.tavrix.Tavrix";

    explicit UserDefaults(const QString& domain = QString::fromLatin1(standardDomain));

    // Where every domain's file lives; read once from the environment unless set first.
    static QString configRoot();
    static void setConfigRoot(const QString& path);
    static QString filePath(const QString& domain);

    QString domain() const { return domain_; }
    QString path() const { return path_; }
    // False when the file exists but cannot be read or parsed.
    bool isReadable() const;

    void registerDefaults(const QVariantMap& values);

    // Whether the file holds the key (registered defaults do not count).
    bool storedContains(const QString& key) const;
    // The value exactly as stored (an invalid QVariant when the key holds an empty list), else nothing.
    std::optional<QVariant> storedValue(const QString& key) const;
    // The stored value, else the registered default, else nothing.
    std::optional<QVariant> object(const QString& key) const;

    // Typed reads of object(key); a missing or unparsable value is false, 0 or nothing.
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    // A lone string is a one-element list; an invalid value (how an empty list is stored) is the empty list.
    std::optional<QStringList> stringListForKey(const QString& key) const;

    // Each write is synced to disk at once; false (and a log line) when it could not be written.
    bool setValue(const QString& key, const QVariant& value);
    bool setBool(const QString& key, bool value) { return setValue(key, value); }
    bool setInteger(const QString& key, qint64 value) { return setValue(key, value); }
    bool setDouble(const QString& key, double value) { return setValue(key, value); }
    bool setStringList(const QString& key, const QStringList& value) { return setValue(key, value); }
    bool remove(const QString& key);

    // The parsing rules of the typed reads, for values that come from elsewhere.
    static bool toBool(const QVariant& value);
    static qint64 toInteger(const QVariant& value);
    static double toDouble(const QVariant& value);

private:
    QString domain_;
    QString path_;
    mutable std::mutex registeredLock_;
    QVariantMap registered_;
};
