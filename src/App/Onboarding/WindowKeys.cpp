/*
 * Attaches two shortcut actions to a window, which owns them; an empty openSettings makes Ctrl+,
 * do nothing.
 */
#include "App/Onboarding/WindowKeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

void WindowKeys::install(QWidget& window, std::function<void()> openSettings)
{
    auto* settings = new QAction(&window);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QObject::connect(settings, &QAction::triggered, &window, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });
    auto* quit = new QAction(&window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Queued, so that quitting starts from the event loop after the shortcut's own handling has
    // returned.
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window.addActions({settings, quit});
}
