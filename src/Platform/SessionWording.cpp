/*
 * Turns plain facts about the desktop into translated sentences on the summon shortcut, on pasting
 * and on the excluded apps. The functions keep nothing between calls; the command, the shortcut's
 * name and the configuration line come from SummonHelp. In the shortcut and paste texts the first
 * case that matches returns, so the order of the tests decides what the user reads. Sentences are
 * translated one by one and joined with a space, so an optional part brings its own space and
 * leaves no gap when absent.
 */
#include "Platform/SessionWording.h"

#include <QCoreApplication>

#include "Platform/SummonHelp.h"

namespace {

// Free functions have no class to supply a translation context, so it is fixed here; translations
// are looked up under this exact name.
QString tr(const char* text)
{
    return QCoreApplication::translate("SessionWording", text);
}

} // namespace

namespace SessionWording {

// The binding's route is tested before `registered` and `isDefault`, which count only when neither
// the user nor the desktop has to bind the keys.
QString shortcut(const Shortcut& facts)
{
    const HotKeyBinding& binding = facts.binding;
    const QString& compositor = facts.compositor;
    using Route = HotKeyBinding::Route;
    using State = HotKeyBinding::State;
    if (binding.route == Route::none) {
        // Empty for a compositor other than sway or Hyprland, or for a key without a name; the
        // general advice then stands alone.
        const QString line = SummonHelp::configLine(compositor, facts.keyCode, facts.modifiers);
        const QString how = tr("This desktop doesn't let apps set a shortcut. In its keyboard settings, add one "
                               "that runs “%1”.").arg(SummonHelp::openCommand());
        return line.isEmpty() ? how : how + QLatin1Char(' ') + tr("For %1, add to its config: %2").arg(compositor, line);
    }
    if (binding.route == Route::desktop) {
        switch (binding.state) {
        case State::idle:
        case State::asking:
            return tr("Your desktop sets this shortcut for Tavrix; it may ask you to confirm it.");
        case State::refused:
        case State::unset:
        case State::removed: {
            // The three states differ only in what happened; the advice that follows is the same
            // for all of them.
            const QString what = binding.state == State::refused ? tr("Your desktop didn't set this shortcut.")
                : binding.state == State::unset ? tr("Your desktop left this shortcut without keys.")
                                                : tr("This shortcut was removed in the desktop's settings.");
            // Both spellings are needed because the name may come from the desktop's own variable
            // or be the compositor's program name. The match is exact, including case.
            if (compositor == QLatin1String("KDE") || compositor == QLatin1String("kwin_wayland"))
                return what + QLatin1Char(' ') + tr("In System Settings > Shortcuts, search for Tavrix and give “%1” a "
                          "shortcut, or add a custom shortcut there that runs “%2”.")
                    .arg(SummonHelp::shortcutName(), SummonHelp::openCommand());
            return what + QLatin1Char(' ') + tr("Add one in the desktop's settings that runs “%1”.")
                .arg(SummonHelp::openCommand());
        }
        case State::bound:
            // A shortcut can be bound without the desktop saying which keys it chose, so the
            // sentence must not leave a blank where they would stand.
            if (binding.trigger.isEmpty())
                return tr("Your desktop set this shortcut for Tavrix. Change it in the desktop's shortcut settings.");
            return tr("Your desktop set it as %1. Change it in the desktop's shortcut settings.").arg(binding.trigger);
        }
    }
    // A failed grab goes before the default's hint: a default shortcut that another app holds must
    // be reported as taken.
    if (!facts.registered)
        return tr("Another app already uses this shortcut, so it does not open Tavrix. Click it to record another.");
    if (facts.isDefault)
        return tr("Super+Shift+V is the default. Pick another if your desktop uses it for something else.");
    return tr("Press this anywhere to search what you have copied.");
}

// SystemAccessibility sets `asksAtEachStart` for portal version 1, but not for 0 (no portal
// keyboard) or for 2 and later.
QString paste(Accessibility::Access access, const QString& failure, bool asksAtEachStart)
{
    // A portal without `persist_mode` keeps no answer: its dialog comes back at every start.
    const QString eachStart = asksAtEachStart
        ? QLatin1Char(' ') + tr("This desktop keeps no permission, so it asks again each time Tavrix starts.")
        : QString();
    // Tested ahead of `canType` because this grant alone may have to be given again at the next
    // start, which the added sentence says.
    if (access == Accessibility::Access::portalGranted)
        return tr("Choosing an item pastes it straight into whatever you were typing in.") + eachStart;
    if (Accessibility::canType(access))
        return tr("Choosing an item pastes it straight into whatever you were typing in.");
    // From here on nothing can be typed for the user, so every text explains the manual Ctrl+V.
    switch (access) {
    case Accessibility::Access::portal:
        // The two texts differ in one promise: "once" would be untrue where the permission is not
        // kept.
        if (asksAtEachStart)
            return tr("The desktop asks you whether Tavrix may type. Until then, choosing an item copies it "
                      "and you press Ctrl+V (Ctrl+Shift+V in a terminal).") + eachStart;
        return tr("The desktop asks you once whether Tavrix may type. Until then, choosing an item copies it "
                  "and you press Ctrl+V (Ctrl+Shift+V in a terminal).");
    case Accessibility::Access::portalRefused:
        return tr("You didn't let Tavrix type, so choosing an item copies it and you press Ctrl+V yourself (Ctrl+Shift+V in a terminal). "
                  "Allow… asks again.");
    case Accessibility::Access::portalFailed:
        return tr("The desktop couldn't start typing for Tavrix (%1), so choosing an item copies it and you "
                  "press Ctrl+V yourself (Ctrl+Shift+V in a terminal). Allow… tries again.")
            .arg(failure.isEmpty() ? tr("its portal gave no reason") : failure);
    // Any other access without typing, such as an X server lacking XTEST, gets the general
    // sentence below.
    default:
        break;
    }
    return tr("On this display, choosing an item copies it and you press Ctrl+V yourself (Ctrl+Shift+V in a terminal).");
}

QString excludedApps(bool desktopTellsSources, const QString& howTold)
{
    const QString concealed = tr("Anything an app marks as concealed is never recorded, whatever this list says.");
    // The trailing space belongs to this part, so an empty `howTold` leaves no space at the start
    // of the note.
    const QString how = howTold.isEmpty() ? QString() : howTold + QLatin1Char(' ');
    if (!desktopTellsSources)
        return how + tr("This desktop doesn't tell Tavrix which app copied, so this list can't apply to copies made in "
                        "its own windows.") + QLatin1Char(' ') + concealed;
    return how + tr("Password managers are excluded out of the box. While an app on this list is in front, copies "
                    "made by other programs, such as scripts and command-line tools, are skipped too: a password "
                    "manager may copy through a helper.") + QLatin1Char(' ') + concealed;
}

} // namespace SessionWording
