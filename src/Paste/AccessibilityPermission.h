#pragma once

#include "Platform/Accessibility.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

// The "Quick Paste" window: explains why a chosen item is only copied on this display. Typing into other
// windows is not a permission on this platform (it needs an X11 session with XTEST, or a Wayland
// compositor that gives Tavrix a keyboard, fixed for the life of the process), so the window only
// informs: there is nothing to grant and nothing to wait for.
// Main thread only; the owner keeps the instance for as long as its window may show.
class AccessibilityPermission {
public:
    explicit AccessibilityPermission(std::shared_ptr<Accessibility> accessibility);
    ~AccessibilityPermission();

    // What callers do: nothing when pasting works here, else keep `granted` and show the window.
    void present(std::function<void()> granted = {});
    // Shows the window, building it on first use, and brings it to the front.
    void presentExplainer();
    // The window's content for this session's situation.
    QWidget* makeContent();
    // The OK button: closes the window and forgets it, so the next presentation builds a fresh one.
    void laterTapped();

    // The explanation's paragraphs for a situation (none when pasting works).
    static QStringList paragraphs(Accessibility::Access access);
    static QString headline();

    QPointer<QDialog> window;
    QTimer* pollTimer = nullptr; // never started: the capability cannot change while Tavrix runs
    std::function<void()> onGranted;

private:
    std::shared_ptr<Accessibility> accessibility_;
};
