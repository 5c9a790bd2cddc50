// PanelController: the one event filter for keys, presses into the search field and input-method state.
#include "Panel/PanelController.h"

#include "Panel/ClipPanel.h"
#include "Panel/PanelCommands.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelModel.h"
#include "Panel/PanelSurface.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

void PanelController::installKeyMonitor()
{
    if (keyMonitor_)
        return;
    keyMonitor_ = true;
    qApp->installEventFilter(this);
}

void PanelController::removeKeyMonitor()
{
    if (!keyMonitor_)
        return;
    keyMonitor_ = false;
    qApp->removeEventFilter(this);
}

bool PanelController::handle(const PanelKeyMap::KeyPress& press, bool isAutoRepeat)
{
    return commands_->handle(press, caretIsAtEnd(), composing_, isAutoRepeat);
}

void PanelController::perform(const PanelCommand& command)
{
    commands_->perform(command);
}

bool PanelController::copySelectedText()
{
    return surface_->copySelectedText();
}

bool PanelController::caretIsAtEnd() const
{
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!field || field->window() != panel_.get())
        return true;
    const int end = field->hasSelectedText() ? field->selectionEnd() : field->cursorPosition();
    return end >= field->text().size();
}

bool PanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_.get() && event->type() == QEvent::WindowDeactivate) {
        windowDidResignKey();
        return false;
    }
    if (!keyMonitor_ || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != panel_.get())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: return handleKeyEvent(watched, event);
    case QEvent::MouseButtonPress:
        // A press into the search field types; the press itself goes on.
        if (watched == searchField() && !model_->isTyping())
            model_->setTyping(true);
        return false;
    case QEvent::InputMethod:
        if (watched == searchField())
            composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    default: return false;
    }
}

bool PanelController::handleKeyEvent(QObject* watched, QEvent* event)
{
    // Each key reaches the filter for the window and then for the focus widget (and its parents when
    // ignored): it is handled once, for the focus widget.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel_.get();
    if (watched != target || !panel_->isActiveWindow())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto press = PanelKeyMap::keyPressFromQt(key->key(), key->modifiers(), key->nativeScanCode());
    if (!press)
        return false; // a bare modifier key
    if (event->type() == QEvent::ShortcutOverride) {
        // A key that is a command must arrive as a key press, not as some widget's shortcut.
        const auto context = commands_->context(caretIsAtEnd(), composing_);
        if (PanelKeyMap::command(*press, context)) {
            event->accept();
            return true;
        }
        return false;
    }
    return handle(*press, key->isAutoRepeat());
}
