/*
 * Turns the outcome of a library repair into the words shown to the user, and picks the way to
 * show them. of() tests the outcome's flags from the most specific failure to plain success, and
 * the first match wins. tell() then looks only at whether the text has an action: with one it
 * offers a button, without one it just alerts.
 */
#include "App/RecoveryNotice.h"

#include <QCoreApplication>

namespace RecoveryNotice {

namespace {

// Texts are looked up under the "AppDelegate" context, so changing that name would lose their
// translations. A count in n fills %n and picks the plural form; -1 means there is no count.
QString tr(const char* text, int n = -1) { return QCoreApplication::translate("AppDelegate", text, nullptr, n); }

} // namespace

Text of(const LibraryRecovery::Outcome& outcome)
{
    // Tested first, so a read error never leads to an offer to repair, even if givenUp is set too.
    if (outcome.failure && outcome.readError)
        return {tr("Tavrix could not read all of your library."),
            tr("%1\n\nThe disk may be failing: Tavrix goes on with what it can read and changes nothing else.").arg(*outcome.failure)};
    // The only case that fills in action, and so the only one tell() passes to offer. The
    // two-argument arg() substitutes both values in one pass, so a "%2" inside the failure's own
    // words is left alone.
    if (outcome.failure && outcome.givenUp)
        return {tr("Tavrix could not repair your damaged library."),
            tr("%1.\n\nYour library is kept as it is at %2. Choose Try Again to repair it now.")
                .arg(*outcome.failure, outcome.damagedFile),
            tr("Try Again")};
    if (outcome.failure && outcome.interim)
        return {tr("Tavrix could not repair your damaged library."),
            tr("%1\n\nYour library is kept as it is at %2. What you copy meanwhile is kept too, and Tavrix tries "
               "again when it next starts.").arg(*outcome.failure, outcome.damagedFile)};
    // Must stay after the flagged cases, as it would match every one of them.
    if (outcome.failure)
        return {tr("Tavrix could not repair your damaged library."),
            tr("%1\n\nYour library is kept as it is at %2.").arg(*outcome.failure, outcome.damagedFile)};
    // The count during the repair took in items older than History keeps; the one here does not.
    const QString kept = tr("It kept %n item(s).", static_cast<int>(outcome.kept))
        + (outcome.expired > 0 ? QLatin1Char(' ') + tr("It removed %n item(s) older than History keeps (Settings > History).",
                                                       static_cast<int>(outcome.expired))
                               : QString());
    // Only outcomes without a failure get here. With 3 kept and 2 expired, the detail opens with
    // both counts; with none expired, the second sentence is left out.
    if (outcome.damagedRemoved)
        return {tr("Tavrix found your library damaged and started a new one."),
            kept + QLatin1Char(' ') + tr("The damaged file held what you deleted meanwhile, so it was removed.")};
    return {tr("Tavrix found your library damaged and started a new one."),
        kept + QLatin1Char(' ') + tr("The damaged file is kept at %1.").arg(outcome.damagedFile)};
}

Text ofReplaced(const QString& file)
{
    return {tr("Another program replaced your library file."),
        tr("Tavrix now uses the file that took its place, %1, as it is: the two are never merged.").arg(file)};
}

void tell(const std::function<void(const QString&, const QString&)>& alert,
    const std::function<void(const QString&, const QString&, const QString&, std::function<void()>)>& offer,
    const LibraryRecovery::Outcome& outcome, std::function<void()> repair)
{
    // The callback that is chosen gets called without a check, so it must not be empty. When the
    // text has no action, repair is dropped without being run.
    const Text text = of(outcome);
    if (text.action.isEmpty())
        alert(text.message, text.detail);
    else
        offer(text.message, text.detail, text.action, std::move(repair));
}

} // namespace RecoveryNotice
