#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

// Clipboard and window helpers for Wayland tests, with the compositor's own tools: wl-copy and
// wl-paste (other clients that set and read the selection) and foot (a Wayland-native window).
namespace WlClipboard {

// Puts `bytes` on the clipboard as `type` ("" for plain text) from another process, which serves it in
// the background until another client takes the selection; returns once wl-paste reads it back.
bool copy(const QByteArray& bytes, const QString& type = QString());
// The same on the primary selection.
bool copyPrimary(const QByteArray& bytes);
// The clipboard's contents in `type` ("" for text) as another client reads them; none when empty.
// Tavrix takes wl-paste for a clipboard watcher, not for the window it pastes into.
std::optional<QByteArray> paste(const QString& type = QString());
// The same read by a program of another name, as an application's would be.
std::optional<QByteArray> pasteAsAnApplication(const QString& type = QString());

// A clipboard owner that has offered `bytes` and then stops (SIGSTOP): it never sends them. Woken and
// ended when the object goes.
class SilentOwner {
public:
    explicit SilentOwner(const QByteArray& bytes);
    ~SilentOwner();
    bool isReady() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

// A clipboard watcher as clipboard-history users run one (`wl-paste --watch cat`): it reads every new
// selection at once, each through `command` (a shell command that reads its standard input). Ended when
// the object goes.
class Watcher {
public:
    explicit Watcher(const QString& command = QStringLiteral("cat"));
    ~Watcher();
    bool isRunning() const { return started_ && process_.state() == QProcess::Running; }

private:
    QProcess process_;
    bool started_ = false;
};

// A foot terminal with the app id given, mapped and focused; closed when the object goes.
class NativeWindow {
public:
    explicit NativeWindow(const QString& appId = QStringLiteral("tavrix.test.foot"));
    ~NativeWindow();
    bool isFocused() const { return focused_; }

private:
    QProcess process_;
    bool focused_ = false;
};

// How sway shows an X11 window (by its id) now: floating or tiled, and where on the output.
struct SwayWindow {
    bool found = false;
    bool floating = false;
    QRect rect;   // the window's place on the output, frame included
    QRect output; // the output's area
};
SwayWindow swayWindow(unsigned long windowId);
// The whole output as grim captures it, saved at `path`; false when grim fails.
bool captureOutput(const QString& path);

// The app id (or X11 class) of the window sway has focused; empty for none.
QString focusedApplication();
// Asks sway to focus the window that `criteria` names ("[app_id=...]", "[class=...]") until the window of
// that app id or class has the focus; false when it never does.
bool focus(const QString& criteria, const QString& application);

} // namespace WlClipboard
