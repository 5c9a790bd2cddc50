/*
 * Builds one settings window along with the controller and brings that same window to the front on
 * each request.
 */
#include "App/Settings/SettingsWindowController.h"

#include <QTimer>

#include "App/Settings/SettingsWindow.h"

SettingsWindowController::SettingsWindowController(ClipStore& store, Settings& settings, SettingsDelegate* delegate,
                                                   std::shared_ptr<Accessibility> accessibility, QObject* parent)
    : QObject(parent)
    , window_(std::make_unique<SettingsWindow>(store, settings, delegate, std::move(accessibility)))
{
}

// Defined here, where SettingsWindow is a complete type, as unique_ptr needs to delete it.
SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::present()
{
    raise();
    QTimer::singleShot(0, this, &SettingsWindowController::raise);
}

void SettingsWindowController::raise()
{
    // show() alone would leave a minimised window minimised.
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
    window_->raise();
    window_->activateWindow();
}
