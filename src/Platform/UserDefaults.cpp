/*
 * Reads and writes settings in an INI file, with registered defaults in memory as the second
 * source. The typed reads go through object(), which asks storedValue() first and registered_
 * after it; the boolean and numeric ones then apply the static parsing rules, which accept text
 * because an INI file gives plain values back as strings. rootLock guards the config root shared
 * by the process, registeredLock_ the defaults of one object. The settings file is read and
 * written outside both locks.
 */
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>
#include <limits>

#include "Util/Log.h"

namespace {

std::mutex rootLock;
std::optional<QString> rootOverride;

QString environmentConfigRoot()
{
    // XDG base directories: an unset, empty or relative $XDG_CONFIG_HOME means ~/.config.
    const QString xdg = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

bool isNumberType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Text must be a finite number as a whole: " 1.5 " gives 1.5, while "12px", "nan" and "inf" give
// nothing. Types other than numbers and text give nothing too.
std::optional<double> parseNumber(const QVariant& value)
{
    if (isNumberType(value))
        return value.toDouble();
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

UserDefaults::UserDefaults(const QString& domain)
    : domain_(domain)
    , path_(filePath(domain))
{
}

// The first call settles the root unless setConfigRoot() came before it; a later change of the
// environment has no effect. The result is a copy, so nobody reads rootOverride outside the lock.
QString UserDefaults::configRoot()
{
    std::lock_guard lock(rootLock);
    if (!rootOverride)
        rootOverride = environmentConfigRoot();
    return *rootOverride;
}

// Objects made earlier keep their old file, because path_ is worked out in the constructor.
void UserDefaults::setConfigRoot(const QString& path)
{
    std::lock_guard lock(rootLock);
    rootOverride = QDir::cleanPath(path);
}

QString UserDefaults::filePath(const QString& domain)
{
    // "app.fenwix.Fenwix" -> Fenwix/Fenwix.conf
    const QString name = domain.section(QLatin1Char('.'), -1);
    return configRoot() + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".conf");
}

// A file that does not exist yet counts as readable, since QSettings reports no error for it.
bool UserDefaults::isReadable() const
{
    QSettings file(path_, QSettings::IniFormat);
    return file.status() == QSettings::NoError;
}

// Merges into what is registered: a key given again takes the new value, the other keys stay.
void UserDefaults::registerDefaults(const QVariantMap& values)
{
    std::lock_guard lock(registeredLock_);
    for (auto it = values.begin(); it != values.end(); ++it)
        registered_.insert(it.key(), it.value());
}

bool UserDefaults::storedContains(const QString& key) const
{
    QSettings file(path_, QSettings::IniFormat);
    return file.contains(key);
}

std::optional<QVariant> UserDefaults::storedValue(const QString& key) const
{
    // A fresh QSettings re-reads the file when it changed since the last read in this process.
    QSettings file(path_, QSettings::IniFormat);
    // QSettings returns an invalid value both for a missing key and for a stored empty list, so
    // only contains() tells them apart.
    if (!file.contains(key))
        return std::nullopt;
    return file.value(key);
}

std::optional<QVariant> UserDefaults::object(const QString& key) const
{
    if (auto stored = storedValue(key))
        return stored;
    std::lock_guard lock(registeredLock_);
    const auto it = registered_.constFind(key);
    if (it == registered_.constEnd())
        return std::nullopt;
    return *it;
}

bool UserDefaults::toBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    // Other text counts by its number: "0.5" is true, "0" is false, and "no" does not parse and
    // ends as false.
    if (const auto number = parseNumber(value))
        return *number != 0;
    return false;
}

qint64 UserDefaults::toInteger(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    bool ok = false;
    // Whole numbers skip the detour through double, which keeps only 53 bits: "9007199254740993"
    // would come back as 9007199254740992. "2.9" fails here and becomes 2 further down.
    const qint64 exact = value.toString().trimmed().toLongLong(&ok);
    if (ok)
        return exact;
    const auto number = parseNumber(value);
    if (!number)
        return 0;
    // A fractional or huge value truncates toward zero and saturates, never overflows.
    if (*number >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (*number <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(*number);
}

double UserDefaults::toDouble(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    return parseNumber(value).value_or(0.0);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const auto value = object(key);
    return value && toBool(*value);
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const auto value = object(key);
    return value ? toInteger(*value) : 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const auto value = object(key);
    return value ? toDouble(*value) : 0.0;
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const
{
    const auto value = object(key);
    // QSettings reads text with unquoted commas in the INI file as a list, so such a value gives
    // nothing here.
    if (!value || !value->isValid() || value->typeId() == QMetaType::QStringList
        || value->typeId() == QMetaType::QVariantList)
        return std::nullopt;
    return value->toString();
}

std::optional<QStringList> UserDefaults::stringListForKey(const QString& key) const
{
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    return value->toStringList();
}

bool UserDefaults::setValue(const QString& key, const QVariant& value)
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings file(path_, QSettings::IniFormat);
    file.setValue(key, value);
    // setValue() on its own changes only memory; a failed write shows in the status after sync().
    file.sync();
    if (file.status() != QSettings::NoError) {
        Log::error(Log::ui(), "could not write setting \"%s\" to %s (status %d)", qUtf8Printable(key),
                   qUtf8Printable(path_), static_cast<int>(file.status()));
        return false;
    }
    return true;
}

// A registered default for the key answers again afterwards. QSettings also drops the keys beneath
// it: removing "a" takes "a/b" along.
bool UserDefaults::remove(const QString& key)
{
    QSettings file(path_, QSettings::IniFormat);
    file.remove(key);
    file.sync();
    return file.status() == QSettings::NoError;
}
