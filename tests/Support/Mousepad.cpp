/*
 * Starts the mousepad editor on one empty file and reads back what it saved there. On X11 the
 * constructor opens an xcb connection of its own and polls the root window until the editor's
 * window is the active one; the title, and with it isModified and save, depend on the window found
 * then. On Wayland there is no window to look at, so saving goes through a connection to the
 * editor's private bus. Both ways end in savedText, which reads the file from disk.
 */
#include "Support/Mousepad.h"

#include <QDBusMessage>
#include <QFile>
#include <QProcessEnvironment>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"
#include "Support/Xclip.h"

namespace {

// Waits for the server's reply and gives 0 when none comes. The 0 passed as only-if-exists has the
// server create an atom no client has named yet.
uint32_t internAtom(xcb_connection_t* c, const char* name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

// Reads a property of whatever type from its start. The length counts 32-bit units, so 1024 means
// at most 4096 bytes and a longer value is cut. An absent property and a failed request both give
// an empty array.
QByteArray property(xcb_connection_t* c, uint32_t window, uint32_t atom)
{
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_ANY, 0, 1024), nullptr));
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
}

} // namespace

Mousepad::Mousepad(Display display) : display_(display)
{
    if (display_ == Display::x11) {
        const XcbSession::PrivateConnection own = XcbSession::openPrivateConnection();
        connection_ = own.connection;
        root_ = own.root;
        if (!connection_)
            return;
    }
    // Returning here leaves the process unstarted, so isRunning() is false and window() stays 0.
    if (!bus_.isValid() || !folder_.isValid())
        return;
    file_ = folder_.filePath(QStringLiteral("pasted.txt"));
    // The unnamed QFile creates the file and closes it again at the end of the statement, before
    // the editor is started on it.
    QFile(file_).open(QIODevice::WriteOnly);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GDK_BACKEND"), display_ == Display::x11 ? QStringLiteral("x11") : QStringLiteral("wayland"));
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("mousepad"), {file_});
    if (!process_.waitForStarted())
        return;
    if (display_ == Display::wayland) {
        // Qt hands back an existing connection when a name is reused, so the bus address in the
        // name keeps two editors in one test program apart.
        control_ = bus_.connect(QStringLiteral("mousepad control ") + bus_.address());
        return;
    }

    nameAtom_ = internAtom(connection_, "_NET_WM_NAME");
    const uint32_t active = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    const uint32_t wmClass = XCB_ATOM_WM_CLASS;
    waitUntil([&] {
        const QByteArray value = property(connection_, root_, active);
        // The property holds one 32-bit window id, so any size but 4 means there is no active
        // window to read yet.
        if (value.size() != 4)
            return false;
        uint32_t candidate = 0;
        memcpy(&candidate, value.constData(), 4);
        // Class and title must both match, so neither another program nor a mousepad window
        // showing a different file is taken. The class is lowered first because its parts can
        // differ in case.
        if (candidate && property(connection_, candidate, wmClass).toLower().contains("mousepad")
            && title(candidate).contains("pasted.txt"))
            window_ = candidate;
        return window_ != 0;
    }, 30000);
}

Mousepad::~Mousepad()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
    if (connection_)
        xcb_disconnect(connection_);
}

QByteArray Mousepad::title(uint32_t window) const
{
    return property(connection_, window, nameAtom_);
}

bool Mousepad::isModified() const
{
    // The editor puts '*' in front of the title of a changed document; without a window the answer
    // is false.
    return window_ && title(window_).startsWith('*');
}

QByteArray Mousepad::save()
{
    if (display_ == Display::wayland)
        return saveThroughBus();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+s")});
    waitUntil([&] { return !isModified(); }, 20000);
    return savedText();
}

QByteArray Mousepad::saveThroughBus()
{
    // GTK puts each window's actions on the bus, the first window's under window/1.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.xfce.mousepad"),
        QStringLiteral("/org/xfce/mousepad/window/1"), QStringLiteral("org.gtk.Actions"), QStringLiteral("Activate"));
    // Activate takes the action's name, a list of parameters (empty, as saving needs none) and a
    // map of platform data.
    call << QStringLiteral("file.save") << QVariantList() << QVariantMap();
    // Blocks for the reply, up to 20 seconds, so the file is read after the editor has answered
    // and not while it is still saving.
    if (control_)
        control_->call(call, QDBus::Block, 20000);
    return savedText();
}

QByteArray Mousepad::savedText() const
{
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
