/*
 * Guesses from the desktop's name whether its tray is at the top or the bottom.
 */
#include "App/Onboarding/TrayPlace.h"

#include <QStringList>

namespace TrayPlaces {

TrayPlace forDesktop(const QString& currentDesktop)
{
    static const QStringList topPanels{QStringLiteral("gnome"), QStringLiteral("unity"), QStringLiteral("xfce"),
                                       QStringLiteral("mate"), QStringLiteral("budgie"), QStringLiteral("pantheon"),
                                       QStringLiteral("sway")};
    // Any matching part decides: "ubuntu:GNOME" fails on "ubuntu", then matches on "gnome". An
    // empty or unknown name falls through to the bottom.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString lower = name.trimmed().toLower();
        for (const QString& top : topPanels)
            if (lower.contains(top))
                return TrayPlace::topPanel;
    }
    return TrayPlace::bottomPanel;
}

} // namespace TrayPlaces
