/*
 * Checks how the program judges the desktop session it runs in and how it moves clipboard data
 * through pipes. The session part fills in facts by hand and compares the resulting descriptions,
 * so it needs no particular desktop, while the transfer part uses real pipes and short timeouts.
 * The entry point at the end first tries a display that cannot exist, then runs both groups.
 */
#include "Diagnostics/SelfTest.h"

#include <QElapsedTimer>
#include <unistd.h>

#include "Platform/Wayland/PipeTransfer.h"
#include "Platform/SessionSummary.h"
#include "Platform/Accessibility.h"
#include "Platform/Wayland/WaylandConnection.h"

namespace SelfTest {

namespace {

void transferChecks()
{
    using Status = PasteboardRead::Status;
    int ends[2];
    if (pipe(ends) != 0) {
        expect(false, QStringLiteral("a pipe for the clipboard transfer checks"));
        return;
    }
    // 300 KiB is more than a Linux pipe holds by default (64 KiB), so the writer can't finish
    // before the reader starts draining. The read limit equals the size exactly, which must still
    // count as within bounds.
    const QByteArray bytes(300 * 1024, 'x');
    PipeTransfer::writeAllDetached(ends[1], bytes, 2.0);
    const PasteboardRead whole = PipeTransfer::readAll(ends[0], bytes.size(), 1.0, 5.0);
    expect(whole.status == Status::ok && whole.bytes == bytes, QStringLiteral("clipboard data handed over a pipe arrives whole"));

    if (pipe(ends) != 0)
        return;
    PipeTransfer::writeAllDetached(ends[1], bytes, 2.0);
    expect(PipeTransfer::readAll(ends[0], 1024, 1.0, 5.0).status == Status::tooLarge,
        QStringLiteral("a read stops at its byte limit"));

    if (pipe(ends) != 0)
        return;
    // An owner that keeps the pipe open and sends nothing.
    QElapsedTimer waited;
    waited.start();
    // The limit on silence is 0.2 seconds and the overall one is 5. Returning in under 2000 ms
    // shows that the silence ended the wait.
    const PasteboardRead silent = PipeTransfer::readAll(ends[0], 1024, 0.2, 5.0);
    // The write end has to stay open until the read returns: closing it earlier would signal end
    // of file instead of silence.
    close(ends[1]);
    expect(silent.status == Status::timedOut && waited.elapsed() < 2000,
        QStringLiteral("an owner that sends nothing is given up after its silence"));
}

void summaryChecks()
{
    SessionSummary::Facts gnome;
    gnome.wayland = true;
    gnome.compositor = QStringLiteral("gnome-shell");
    gnome.x11Display = true;
    const SessionSummary::Summary onGnome = SessionSummary::describe(gnome);
    expect(onGnome.capturesEveryCopy && onGnome.capture.contains(QStringLiteral("XWayland")),
        QStringLiteral("GNOME: every copy is read through XWayland, which mutter hands the clipboard"));
    // Copied from the GNOME facts with only the compositor changed. An X11 display is still
    // present, so that alone must not count as seeing every copy.
    SessionSummary::Facts other = gnome;
    other.compositor = QStringLiteral("weston");
    const SessionSummary::Summary withoutDataControl = SessionSummary::describe(other);
    expect(!withoutDataControl.capturesEveryCopy && withoutDataControl.capture.contains(QStringLiteral("missed")),
        QStringLiteral("another compositor without data control: the report names the copies missed"));
    SessionSummary::Facts sway = gnome;
    sway.compositor = QStringLiteral("sway");
    sway.offers.wlrDataControl = true;
    expect(SessionSummary::describe(sway).capturesEveryCopy, QStringLiteral("a compositor with data control: every copy is seen"));
    // Reading the clipboard and typing are judged separately: data control is on here, yet typing
    // stays impossible until the virtual keyboard is added below.
    expect(!Accessibility::canType(Accessibility::waylandAccess(sway.offers)),
        QStringLiteral("a compositor that gives no program a keyboard: the item is copied only"));
    sway.offers.virtualKeyboard = true;
    expect(Accessibility::canType(Accessibility::waylandAccess(sway.offers))
            && SessionSummary::describe(sway).paste.startsWith(QStringLiteral("Ctrl+V typed")),
        QStringLiteral("a compositor with a virtual keyboard: the paste is typed through it"));
    SessionSummary::Facts x11;
    x11.x11Display = true;
    x11.xtest = true;
    expect(SessionSummary::describe(x11).session == QStringLiteral("X11"), QStringLiteral("an X11 session is named X11"));
}

} // namespace

void sessionChecks()
{
    heading(QStringLiteral("Desktop session"));
    // /dev/null is not a directory, so no socket can exist beneath it and the attempt fails on any
    // machine.
    expect(!WaylandConnection::open("/dev/null/tavrix-selftest-no-compositor"),
        QStringLiteral("a Wayland display that names no compositor is no Wayland session"));
    summaryChecks();
    transferChecks();
}

} // namespace SelfTest
