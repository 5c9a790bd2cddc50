#pragma once

#include <utility>
#include <vector>

#include "Support/FakePortal.h"

// The portal's RemoteDesktop interface (its properties, CreateSession, SelectDevices, Start, the
// keyboard's key symbols), with sessions the desktop may end too.
class FakeRemoteDesktopPortal final : public FakePortal {
    Q_OBJECT
public:
    using FakePortal::FakePortal;

    bool offersRemoteDesktop = true; // false: no such interface, as on a portal without it
    uint version = 2;
    uint availableDeviceTypes = 7;   // keyboard, pointer, touchscreen
    uint startAnswer = 0;            // 0 allowed, 1 the user cancelled the dialog
    QString restoreToken = QStringLiteral("token-from-the-desktop"); // what a started session gives back

    // What the client asked.
    std::vector<QVariantMap> selected; // the options of every SelectDevices
    int dialogs = 0;                   // Start calls that would show the dialog (no valid restore token)
    std::vector<std::pair<int, uint>> keysyms; // (keysym, state) in the order sent
    QStringList keySessions;                   // the session each key was sent in

    // The desktop ends `session` (the user stopped the sharing).
    void closeSession(const QString& session);

protected:
    bool handlePortalMessage(const QDBusMessage& message) override;
};
