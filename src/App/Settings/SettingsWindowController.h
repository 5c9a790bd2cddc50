#pragma once

#include <QObject>
#include <memory>

#include "Platform/Accessibility.h"

class ClipStore;
class Settings;
class SettingsDelegate;
class SettingsWindow;

// Owns the settings window for the life of the process: the application creates one the first time
// the settings are asked for and calls present() on every request.
class SettingsWindowController final : public QObject {
    Q_OBJECT

public:
    SettingsWindowController(ClipStore& store, Settings& settings, SettingsDelegate* delegate,
                             std::shared_ptr<Accessibility> accessibility,
                             QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Shows the window in front with the keyboard focus, and again on the next turn of the event loop
    // (a window manager may still be mapping it on the first).
    void present();
    SettingsWindow* window() const { return window_.get(); }

private:
    void raise();

    std::unique_ptr<SettingsWindow> window_;
};
