#include "Support/Xclip.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <xcb/xcb.h>

#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

namespace Xclip {

namespace {

// The window that owns CLIPBOARD as the X server has it now; 0 for none, or when not on X11.
uint32_t clipboardOwner()
{
    xcb_connection_t* c = XcbSession::connection();
    if (!c)
        return 0;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XcbSession::atom("CLIPBOARD")), nullptr));
    return reply ? reply->owner : 0;
}

bool run(const QStringList& arguments, const QByteArray* input)
{
    const uint32_t ownerBefore = clipboardOwner();
    QProcess xclip;
    // xclip forks a server that outlives this call; keep its output away from our pipes so we do not wait on it.
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start("xclip", arguments);
    if (!xclip.waitForStarted())
        return false;
    if (input)
        xclip.write(*input);
    xclip.closeWriteChannel();
    if (!xclip.waitForFinished(30000) || xclip.exitCode() != 0)
        return false;
    // xclip may take the selection from its background half after the front one has ended: the copy has
    // happened once the server names a new owner, and whatever reaches the server later comes after it.
    return !XcbSession::connection() || waitUntil([&] { return clipboardOwner() != ownerBefore; }, 10000);
}

} // namespace

bool copy(const QByteArray& bytes, const QString& target)
{
    QStringList arguments{"-selection", "clipboard", "-i"};
    if (!target.isEmpty())
        arguments << "-t" << target;
    return run(arguments, &bytes);
}

bool copyFile(const QString& path, const QString& target)
{
    return run({"-selection", "clipboard", "-i", "-t", target, path}, nullptr);
}

} // namespace Xclip

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(20);
    }
    return true;
}
