/*
 * Runs the Wayland tools as child processes and turns their output into answers for tests.
 * Commands that come to an end go through run(), while SilentOwner, Watcher and NativeWindow each
 * hold a QProcess that lives as long as they do. Window questions are answered by walking the JSON
 * tree that swaymsg prints. As the compositor and other clients act in their own time, setting a
 * selection or a focus is followed by polling until the effect can be seen.
 */
#include "Support/WlClipboard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>

#include "Support/Xclip.h"

namespace WlClipboard {

namespace {

// Feeds `input` to the program and waits up to 30 seconds for it to end. A failed start, a
// time-out, a crash and a non-zero exit code all give false, and `output` is then left untouched.
bool run(const QString& program, const QStringList& arguments, const QByteArray& input, QByteArray* output = nullptr)
{
    QProcess process;
    // wl-copy forks a server that outlives this call; its output must not hold our pipes open.
    if (!output)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    process.write(input);
    // Closing the channel gives the program its end of file; wl-copy reads standard input up to
    // there before it offers anything.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Searches depth first, tiled children before floating ones. X11 windows have no app_id, so their
// class is used; a focused node with neither does not end the search, which goes on into its
// children.
QString focused(const QJsonObject& node)
{
    if (node.value("focused").toBool()) {
        const QString appId = node.value("app_id").toString();
        return appId.isEmpty() ? node.value("window_properties").toObject().value("class").toString() : appId;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray()) {
            const QString found = focused(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QRect rectOf(const QJsonObject& rect)
{
    return QRect(rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                 rect.value("height").toInt());
}

// `output` is passed by value, so each branch of the tree carries the area of the output it lies
// under and a sibling branch is not affected.
bool findWindow(const QJsonObject& node, unsigned long windowId, QRect output, SwayWindow& found)
{
    if (node.value("type").toString() == QLatin1String("output"))
        output = rectOf(node.value("rect").toObject());
    // A missing or null "window" reads as 0, so the id looked for must not be 0: the root itself
    // would match.
    if (node.value("window").toDouble() == double(windowId)) {
        found.found = true;
        found.floating = node.value("type").toString() == QLatin1String("floating_con");
        found.rect = rectOf(node.value("rect").toObject());
        found.output = output;
        return true;
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray())
            if (findWindow(child.toObject(), windowId, output, found))
                return true;
    return false;
}

} // namespace

// When swaymsg fails or no node has the id, the result keeps its defaults and `found` is false.
SwayWindow swayWindow(unsigned long windowId)
{
    SwayWindow window;
    QByteArray tree;
    if (run("swaymsg", {"-t", "get_tree", "--raw"}, {}, &tree))
        findWindow(QJsonDocument::fromJson(tree).object(), windowId, QRect(), window);
    return window;
}

bool captureOutput(const QString& path)
{
    return run("grim", {path}, {});
}

static std::optional<QByteArray> pasteThrough(const QString& program, const QString& type)
{
    // Without this option wl-paste may add a newline to text, and comparing with the copied bytes
    // would fail.
    QStringList arguments{"--no-newline"};
    if (!type.isEmpty())
        arguments << "--type" << type;
    QByteArray bytes;
    if (!run(program, arguments, {}, &bytes))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> paste(const QString& type)
{
    return pasteThrough(QStringLiteral("wl-paste"), type);
}

std::optional<QByteArray> pasteAsAnApplication(const QString& type)
{
    // The process takes its name from the link it is started through.
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("paste-target"));
    const QString wlPaste = QStandardPaths::findExecutable(QStringLiteral("wl-paste"));
    // The folder removes itself at the end of the function, which is late enough: pasteThrough
    // returns after the program has ended.
    if (!folder.isValid() || wlPaste.isEmpty() || !QFile::link(wlPaste, program))
        return std::nullopt;
    return pasteThrough(program, type);
}

bool copy(const QByteArray& bytes, const QString& type)
{
    QStringList arguments;
    if (!type.isEmpty())
        arguments << "--type" << type;
    // wl-copy exiting with success does not yet prove that other clients see the new selection, so
    // it is read back for up to 10 seconds.
    return run("wl-copy", arguments, bytes) && waitUntil([&] { return paste(type) == bytes; }, 10000);
}

bool copyPrimary(const QByteArray& bytes)
{
    return run("wl-copy", {"--primary"}, bytes)
        && waitUntil([&] {
               QByteArray primary;
               return run("wl-paste", {"--primary", "--no-newline"}, {}, &primary) && primary == bytes;
           }, 10000);
}

SilentOwner::SilentOwner(const QByteArray& bytes)
{
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // Kept in the foreground so that process_ is the serving process itself, and the signals sent
    // to its id reach the owner of the selection.
    process_.start("wl-copy", {"--foreground", "--type", "text/plain;charset=utf-8", QString::fromUtf8(bytes)});
    if (!process_.waitForStarted())
        return;
    // Its offer is the selection once another client reads it; then it falls silent.
    ready_ = waitUntil([&] { return paste() == bytes; }, 10000);
    ::kill(pid_t(process_.processId()), SIGSTOP);
}

SilentOwner::~SilentOwner()
{
    ::kill(pid_t(process_.processId()), SIGCONT);
    process_.kill();
    process_.waitForFinished(5000);
}

Watcher::Watcher(const QString& command)
{
    // `exec` replaces the outer shell, so killing process_ ends wl-paste itself. The command
    // arrives as $0 and becomes the script of the inner shell, which spares quoting it into this
    // string.
    process_.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec wl-paste --watch sh -c \"$0\" > /dev/null"), command});
    started_ = process_.waitForStarted();
}

Watcher::~Watcher()
{
    process_.kill();
    process_.waitForFinished(5000);
}

NativeWindow::NativeWindow(const QString& appId)
{
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    // The sleep keeps the terminal open, for ten minutes at most, until the destructor kills it.
    process_.start("foot", {"--app-id", appId, "sh", "-c", "sleep 600"});
    if (process_.waitForStarted())
        focused_ = waitUntil([&] { return focusedApplication() == appId; }, 20000);
}

NativeWindow::~NativeWindow()
{
    process_.kill();
    process_.waitForFinished(5000);
}

// Empty both when no window has the focus and when swaymsg fails; callers cannot tell the two
// apart.
QString focusedApplication()
{
    QByteArray tree;
    if (!run("swaymsg", {"-t", "get_tree", "--raw"}, {}, &tree))
        return {};
    return focused(QJsonDocument::fromJson(tree).object());
}

bool focus(const QString& criteria, const QString& application)
{
    // Asked again until it holds: a window just made may not be mapped yet, and sway then finds none.
    return waitUntil([&] { return run("swaymsg", {criteria + " focus"}, {}) && focusedApplication() == application; }, 10000);
}

} // namespace WlClipboard
