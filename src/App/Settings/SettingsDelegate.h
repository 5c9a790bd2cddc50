#pragma once

#include <QObject>

#include "Platform/HotKeys.h"

class QMenu;

// What the settings window asks of the application: the global shortcut's registration, the paste
// explainer and the status menu. The application delegate implements it; the window holds it weakly and
// does without it once it is gone.
class SettingsDelegate : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Unregisters every hot key, registers the stored shortcut again and answers whether it was had.
    virtual bool applyShortcut() = 0;
    // Whether the last registration (at launch or by applyShortcut) was had.
    virtual bool shortcutIsRegistered() const = 0;
    // How shortcuts reach Tavrix in this session and what the desktop made of the last one; changes are
    // announced by `shortcutBindingChanged`.
    virtual HotKeyBinding shortcutBinding() const { return {}; }
    // Releases the shortcut's grab while a new one is recorded; applyShortcut takes it again.
    virtual void suspendShortcut() = 0;
    // Explains why choosing an item only copies it here (only called when pasting is not possible).
    virtual void requestAccessibility() = 0;
    // Fills the status menu, for the window's menu button when the desktop shows no status icons.
    virtual void rebuildMenu(QMenu* menu) = 0;

Q_SIGNALS:
    void shortcutBindingChanged();
    // The paste permission changed (the desktop answered its dialog, or failed).
    void accessibilityChanged();
};
