/*
 * Reads and writes the preferences through one UserDefaults object and decides from them whether a
 * clipping may be captured. Construction registers the fallback values and then, if asked, copies
 * the legacy domain. The setters store first and emit didChange() afterwards, so a listener that
 * reads back comes after the write. A pause is kept as an end time, not as a flag, so it runs out
 * as the clock passes it and no timer has to clear it.
 */
#include "Store/Settings.h"

#include <QCoreApplication>
#include <QThread>

#include "Store/DefaultExclusions.h"
#include "Util/Log.h"
#include "Util/WallClock.h"

const QStringList& Settings::defaultExclusions()
{
    return DefaultExclusions::ids();
}

QString Settings::ownBundleID()
{
    return QString::fromLatin1(UserDefaults::standardDomain);
}

Settings& Settings::shared()
{
    // A local static is initialised once even when several threads arrive together. The object is
    // never deleted, so it stays usable while other statics are destroyed at exit.
    static Settings* instance = [] {
        auto* settings = new Settings(std::make_shared<UserDefaults>());
        // Lives for the process on the main thread, whichever thread used it first.
        if (auto* app = QCoreApplication::instance(); app && settings->thread() != app->thread())
            settings->moveToThread(app->thread());
        return settings;
    }();
    return *instance;
}

Settings::Settings(std::shared_ptr<UserDefaults> defaults, bool copiesLegacy)
    : defaults_(std::move(defaults))
{
    defaults_->registerDefaults({
        {QString::fromLatin1(captureEnabledKey), true},
        {QString::fromLatin1(captureClipboardKey), true},
        {QString::fromLatin1(historyRetentionDaysKey), 30},
        {QString::fromLatin1(excludedBundleIDsKey), defaultExclusions()},
    });
    if (copiesLegacy)
        migrateLegacyDefaults();
}

// Writes straight to defaults_ and not through the setters, so the copy emits no didChange().
void Settings::migrateLegacyDefaults()
{
    if (defaults_->boolForKey(QString::fromLatin1(didMigrateKey)))
        return;
    // Set before copying, so the copy is tried at most once even if it fails part way.
    defaults_->setBool(QString::fromLatin1(didMigrateKey), true);

    const UserDefaults legacy(QString::fromLatin1(legacyDomain));
    if (!legacy.isReadable()) {
        Log::warning(Log::ui(), "could not read the legacy settings at %s", qUtf8Printable(legacy.path()));
        return;
    }
    // A pause is copied with its end time, so one begun under the legacy domain ends at the same
    // moment here. The shortcut, onboarding and screen-capture keys are not carried over.
    static const char* const keys[] = {captureEnabledKey, captureClipboardKey, excludedBundleIDsKey,
                                       historyRetentionDaysKey, launchAtLoginKey, pausedUntilKey};
    for (const char* key : keys) {
        // Copied as stored, so an emptied list stays empty.
        if (const auto value = legacy.storedValue(QString::fromLatin1(key)))
            defaults_->setValue(QString::fromLatin1(key), *value);
    }
}

bool Settings::hasCompletedOnboarding() const
{
    return defaults_->boolForKey(QString::fromLatin1(hasCompletedOnboardingKey));
}

bool Settings::hidesFromScreenCapture() const
{
    return defaults_->boolForKey(QString::fromLatin1(hideFromScreenCaptureKey));
}

bool Settings::isPaused() const
{
    return isPaused(WallClock::now());
}

Settings::CaptureState Settings::captureState() const
{
    // Either switch being off is enough, and both are looked at before the pause.
    if (!defaults_->boolForKey(QString::fromLatin1(captureEnabledKey)) || !defaults_->boolForKey(QString::fromLatin1(captureClipboardKey)))
        return CaptureState::off;
    return isPaused() ? CaptureState::paused : CaptureState::running;
}

QString Settings::captureStateName(CaptureState state)
{
    switch (state) {
    case CaptureState::running: return QStringLiteral("running");
    case CaptureState::paused: return QStringLiteral("paused");
    case CaptureState::off: break;
    }
    return QStringLiteral("off");
}

// Searches with captureStateName(), so both directions share one set of words. The match is exact:
// "Running" gives nothing. A new state must also join this list to be found.
std::optional<Settings::CaptureState> Settings::captureStateNamed(const QString& name)
{
    for (const CaptureState state : {CaptureState::running, CaptureState::paused, CaptureState::off})
        if (captureStateName(state) == name)
            return state;
    return std::nullopt;
}

bool Settings::isPaused(double now) const
{
    const double end = defaults_->doubleForKey(QString::fromLatin1(pausedUntilKey));
    // The end itself no longer counts: with an end of 1000, 999.5 is paused and 1000 is not. Zero
    // means no pause.
    return end > 0 && end > now;
}

void Settings::pause(std::optional<double> seconds)
{
    // Counts from now and replaces an earlier end, so a new pause can also shorten the old one:
    // 600 seconds at 1000 stores 1600.
    if (seconds)
        setPausedUntil(WallClock::now() + *seconds);
    else
        setPausedUntil(distantFuture);
}

void Settings::setPausedUntil(std::optional<double> end)
{
    // Ending a pause stores 0, which isPaused() reads as not paused.
    if (end)
        defaults_->setDouble(QString::fromLatin1(pausedUntilKey), *end);
    else
        defaults_->setInteger(QString::fromLatin1(pausedUntilKey), 0);
    Q_EMIT didChange();
}

QStringList Settings::excludedBundleIDs() const
{
    // The defaults step in only when the read gives no list at all; an empty list is an answer of
    // its own and excludes nothing.
    return defaults_->stringListForKey(QString::fromLatin1(excludedBundleIDsKey)).value_or(defaultExclusions());
}

void Settings::setExcludedBundleIDs(const QStringList& ids)
{
    defaults_->setStringList(QString::fromLatin1(excludedBundleIDsKey), ids);
    Q_EMIT didChange();
}

Shortcut Settings::panelShortcut() const
{
    const QString codeKey = QString::fromLatin1(shortcutKeyCodeKey);
    // Key code 0 ("A") is a real key: only a key that holds nothing at all means no stored shortcut.
    if (!defaults_->object(codeKey))
        return Shortcut::defaultShortcut();
    // Numbers that fromNumbers() turns down also lead to the default, so the panel still has a
    // shortcut.
    return Shortcut::fromNumbers(defaults_->integerForKey(codeKey),
                                 defaults_->integerForKey(QString::fromLatin1(shortcutModifiersKey)))
        .value_or(Shortcut::defaultShortcut());
}

void Settings::setPanelShortcut(const Shortcut& shortcut)
{
    // Both numbers are written before the single signal, so a listener does not meet the new key
    // with the old modifiers.
    defaults_->setInteger(QString::fromLatin1(shortcutKeyCodeKey), shortcut.keyCode);
    defaults_->setInteger(QString::fromLatin1(shortcutModifiersKey), static_cast<qint64>(shortcut.modifiers));
    Q_EMIT didChange();
}

bool Settings::shouldCapture(const std::optional<QString>& bundleID) const
{
    if (!defaults_->boolForKey(QString::fromLatin1(captureEnabledKey)))
        return false;
    if (isPaused())
        return false;
    // Without an identity there is nothing to compare with the exclusions, so the clipping is
    // taken. The switch and the pause have already had their say.
    if (!bundleID || bundleID->isEmpty())
        return true;
    if (*bundleID == ownBundleID())
        return false;
    // Whole identities are compared, case included: an entry "com.example.App" does not exclude
    // "com.example.app".
    return !excludedBundleIDs().contains(*bundleID, Qt::CaseSensitive);
}
