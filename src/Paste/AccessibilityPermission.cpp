/*
 * Tells the user in a small window why choosing an item only copies it, or lets the desktop ask
 * where it can do so itself. present() stops when pasting already works; otherwise it keeps the
 * callback and goes on to presentExplainer(), which builds the window from makeContent() if there
 * is none. A window hidden from its title bar is shown again with the text it was built with,
 * while OK discards it, so the next one is worded for the access state of that time.
 */
#include "Paste/AccessibilityPermission.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString text(const char* source)
{
    // The class is no QObject and has no tr() of its own, so the translation context is named
    // here; the strings are looked up under exactly this name.
    return QCoreApplication::translate("AccessibilityPermission", source);
}

} // namespace

AccessibilityPermission::AccessibilityPermission(std::shared_ptr<Accessibility> accessibility)
    : accessibility_(std::move(accessibility))
{
}

AccessibilityPermission::~AccessibilityPermission()
{
    // The dialog has no parent to delete it. If it is already gone the QPointer gives null, and
    // deleting null does nothing.
    delete window.data();
}

QString AccessibilityPermission::headline()
{
    return text("Paste straight into the window you came from");
}

QStringList AccessibilityPermission::paragraphs(Accessibility::Access access)
{
    const QString how = text("Tavrix pastes the item you pick by typing one Ctrl+V into the window you were using (Ctrl+Shift+V in a terminal).");
    // With no default case, a compiler that checks switches over enums can point out a new Access
    // value that has no wording yet; the return after the switch covers values outside the enum.
    switch (access) {
    case Accessibility::Access::granted:
    case Accessibility::Access::waylandKeyboard:
    case Accessibility::Access::portalGranted:
    case Accessibility::Access::portal: // the desktop's own dialog asks instead
    case Accessibility::Access::portalRefused:
    case Accessibility::Access::portalFailed:
        return {};
    case Accessibility::Access::wayland:
        return {how,
            text("This Wayland desktop doesn't let apps type into other apps' windows, so here choosing an "
                 "item copies it and you press Ctrl+V yourself (Ctrl+Shift+V in a terminal)."),
            text("Automatic paste works on Wayland desktops that allow it, such as sway and KDE Plasma, and "
                 "when you log in to an X11 (Xorg) desktop.")};
    case Accessibility::Access::waylandConnecting:
        return {how,
            text("Tavrix isn't connected to this Wayland desktop yet, so for now choosing an item copies it and "
                 "you press Ctrl+V yourself (Ctrl+Shift+V in a terminal). It keeps trying, and pastes once the desktop answers.")};
    case Accessibility::Access::noXTest:
        return {how,
            text("This needs the X server's XTEST extension, which this display doesn't offer, so "
                 "choosing an item copies it and you press Ctrl+V yourself (Ctrl+Shift+V in a terminal).")};
    case Accessibility::Access::otherDisplay:
        return {how,
            text("This display has no windows Tavrix can type into, so choosing an item copies it and "
                 "you press Ctrl+V yourself (Ctrl+Shift+V in a terminal).")};
    }
    return {};
}

void AccessibilityPermission::present(std::function<void()> granted)
{
    // When pasting already works the callback is dropped without being called.
    if (accessibility_->isTrusted())
        return;
    onGranted = std::move(granted);
    presentExplainer();
}

void AccessibilityPermission::presentExplainer()
{
    // Where the desktop asks the user itself, its own dialog is the one to show.
    if (Accessibility::canAsk(accessibility_->access())) {
        // This path builds no window, and one that is still open from before is left as it is.
        accessibility_->request();
        return;
    }
    if (!window) {
        // Qt::CustomizeWindowHint turns off the default title bar buttons, so only the title and
        // the close button named here are asked for.
        auto* dialog = new QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                               | Qt::WindowCloseButtonHint);
        dialog->setWindowTitle(text("Quick Paste"));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeContent());
        // The size is fixed before the window is centred because the position depends on it: on an
        // available area of 1920 x 1080 at 0,0 the 420 x 290 window goes to 750,395.
        dialog->setFixedSize(420, 290);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = dialog->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            dialog->move(frame.topLeft());
        }
        // Closing with the title bar only hides the window (a dialog's close rejects, which hides).
        window = dialog;
    }
    // All three calls are made for a window that is already open too, since show() alone would not
    // bring it forward.
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* AccessibilityPermission::makeContent()
{
    // It is created without a parent; adding it to the dialog's layout gives it one, and it is
    // then deleted with the dialog.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setSpacing(14);
    stack->setContentsMargins(24, 22, 24, 20);
    stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* title = new QLabel(headline());
    title->setTextFormat(Qt::PlainText);
    // At 15 px semibold in DejaVu Sans the headline needs 392 px of the 372 there are: it wraps.
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    stack->addWidget(title);

    auto* body = new QLabel(paragraphs(accessibility_->access()).join(QStringLiteral("\n\n")));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    // 372 is the window's 420 less the left and right margins of 24 each.
    body->setFixedWidth(372);
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(12);
    body->setFont(bodyFont);
    QPalette secondary = body->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    body->setPalette(secondary);
    stack->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* ok = new QPushButton(text("OK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    // With content as the context object the connection ends when the content is deleted, so it
    // does not outlive the window.
    QObject::connect(ok, &QPushButton::clicked, content, [this] { laterTapped(); });
    buttons->addWidget(ok);
    buttons->addStretch();
    stack->addLayout(buttons);
    stack->addStretch();
    return content;
}

void AccessibilityPermission::laterTapped()
{
    if (pollTimer)
        pollTimer->stop();
    if (window) {
        window->hide();
        // This runs inside the click signal of a button in this very window, so the deletion must
        // wait for the event loop. The pointer is cleared at once, or a presentation before then
        // would show the dialog about to go.
        window->deleteLater();
        window.clear();
    }
}
