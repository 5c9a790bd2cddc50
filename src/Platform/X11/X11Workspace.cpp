/*
 * Names the application in front, the one that owns the clipboard, and whether the keyboard focus
 * is on a given window, all by asking the X server. Each public query takes the mutex, then calls
 * `connect`, which opens a private connection on first use and fills the root window and the atom
 * table. The private helpers use that state unchecked and take no lock, so they may run only after
 * both steps. Window properties feed `identify`, which turns them into an identity and a name with
 * the help of the desktop-entry index.
 */
#include "Platform/X11/X11Workspace.h"

#include "Platform/X11/XcbReply.h"
#include "Platform/X11/XcbSession.h"

#include <xcb/xcb.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

X11Workspace::X11Workspace() : X11Workspace(nullptr) {}

X11Workspace::X11Workspace(const DesktopEntryIndex* index) : index_(index) {}

X11Workspace::~X11Workspace()
{
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11Workspace::connect() const
{
    // The one attempt is final: a failure is remembered too, so later queries return at once
    // instead of trying the server again.
    if (triedConnecting_)
        return connection_ != nullptr;
    triedConnecting_ = true;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false; // Wayland or headless: no way to see the active window
    const XcbSession::PrivateConnection opened = XcbSession::openPrivateConnection();
    if (!opened.connection)
        return false;
    root_ = opened.root;
    connection_ = opened.connection;
    atoms_ = std::make_unique<XcbAtoms>(connection_);
    return true;
}

// Empty when the atom is unknown, the request fails or the window lacks the property. At most
// 16384 four-byte units are read, so a longer window list is cut at 16384 ids.
std::optional<QByteArray> X11Workspace::property(uint32_t window, const char* name, uint32_t type) const
{
    // A property nobody has set anywhere has no atom yet; asking must not create one.
    const uint32_t prop = atoms_->existingAtom(name);
    if (prop == XCB_ATOM_NONE)
        return std::nullopt;
    // Titles and class names are short; 64 KiB is far beyond any real one.
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, prop, type, 0, 16384), nullptr));
    if (!reply)
        return std::nullopt;
    std::optional<QByteArray> value;
    // A property of another type than asked for still has a type in the reply but no bytes, so
    // callers get an empty array and must check the size before reading numbers.
    if (reply->type != XCB_ATOM_NONE)
        value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
    return value;
}

std::optional<uint32_t> X11Workspace::processOf(uint32_t window) const
{
    // The size check comes before the cast: an empty value of the wrong type would leave no four
    // bytes to read.
    if (auto pid = property(window, "_NET_WM_PID", XCB_ATOM_CARDINAL); pid && pid->size() == 4)
        return *reinterpret_cast<const uint32_t*>(pid->constData());
    return std::nullopt;
}

bool X11Workspace::isOwnWindow(uint32_t window) const
{
    // An empty optional never equals a number, so a window that states no process id counts as
    // another program's.
    return processOf(window) == uint32_t(getpid());
}

bool X11Workspace::isShown(uint32_t window) const
{
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Viewable means that the window and all its ancestors are mapped. A window that is already
    // gone yields no reply and counts as not shown.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X11Workspace::sameClient(uint32_t a, uint32_t b) const
{
    // The server hands each client its own range of resource ids: the bits outside the mask name the client.
    const uint32_t clientBits = ~xcb_get_setup(connection_)->resource_id_mask;
    // With a mask of 0x1fffff, 0x2400003 and 0x2400010 both reduce to 0x2400000, hence one client;
    // 0x2600001 reduces to 0x2600000, another.
    return (a & clientBits) == (b & clientBits);
}

std::pair<QString, QString> X11Workspace::classOf(uint32_t window) const
{
    QString instance;
    QString windowClass;
    if (auto wmClass = property(window, "WM_CLASS", XCB_ATOM_STRING)) {
        // The two strings each end in a zero byte: "editor\0Editor\0" splits into "editor",
        // "Editor" and an empty rest. `value` gives an empty array for a missing part, so a
        // malformed property is harmless here.
        const QList<QByteArray> parts = wmClass->split('\0');
        instance = parts.value(0).isEmpty() ? QString() : QString::fromLocal8Bit(parts.value(0));
        windowClass = parts.value(1).isEmpty() ? QString() : QString::fromLocal8Bit(parts.value(1));
    }
    return {instance, windowClass};
}

QString X11Workspace::titleOf(uint32_t window) const
{
    // If no client has created the UTF8_STRING atom, the type passed is 0, which X takes as any
    // type.
    if (auto netName = property(window, "_NET_WM_NAME", atoms_->existingAtom("UTF8_STRING")))
        return QString::fromUtf8(*netName);
    if (auto wmName = property(window, "WM_NAME", XCB_ATOM_STRING))
        return QString::fromLatin1(*wmName);
    return {};
}

std::optional<bool> X11Workspace::inputFocusOn(const QString& windowClass, const QString& title) const
{
    std::lock_guard lock(mutex_);
    if (windowClass.isEmpty() || !connect())
        return std::nullopt;
    // The tests run left to right and stop at the first mismatch, so most windows cost only the
    // class lookup.
    const auto isThatWindow = [&](uint32_t window) {
        return hasClass(window, windowClass) && titleOf(window) == title && isShown(window);
    };
    const XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    const uint32_t focused = focus ? focus->focus : uint32_t(XCB_WINDOW_NONE);
    // None and PointerRoot are special values, not window ids, and must not be passed on as
    // windows.
    const bool focusOnAWindow = focused != XCB_WINDOW_NONE && focused != XCB_INPUT_FOCUS_POINTER_ROOT && focused != root_;
    // The usual answer first, in a few round trips: the focus is on that window itself.
    if (focusOnAWindow && isThatWindow(focused))
        return true;
    // The windows the window manager lists, else the root's children (XWayland's managers do not reparent).
    std::vector<uint32_t> windows;
    if (const auto listed = property(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        // The division drops trailing bytes that do not make up a whole id.
        windows.resize(listed->size() / sizeof(uint32_t));
        std::memcpy(windows.data(), listed->constData(), windows.size() * sizeof(uint32_t));
    } else if (const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr)); tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    // Several windows may share class and title; all of them stay as candidates.
    std::erase_if(windows, [&](uint32_t window) { return !isThatWindow(window); });
    if (windows.empty())
        return std::nullopt;
    // Tested only after the empty list, so that a window X does not know gives no answer rather
    // than false.
    if (!focusOnAWindow)
        return false;
    // The focus may sit on a child of the window, and the window itself inside a frame, so the two
    // are compared by their top-levels.
    const uint32_t focusedTop = XcbSession::topLevelOf(connection_, focused);
    return std::any_of(windows.begin(), windows.end(),
        [&](uint32_t window) { return XcbSession::topLevelOf(connection_, window) == focusedTop; });
}

bool X11Workspace::hasWindowClass(uint32_t window, const QString& name) const
{
    std::lock_guard lock(mutex_);
    return !name.isEmpty() && connect() && hasClass(window, name);
}

bool X11Workspace::hasClass(uint32_t window, const QString& name) const
{
    // A window without WM_CLASS gives two empty strings, which an empty `name` would match; both
    // callers rule that out first.
    const auto [instance, windowClass] = classOf(window);
    return name == instance || name == windowClass;
}

bool X11Workspace::identify(uint32_t window, FrontmostApplication& app) const
{
    const uint32_t utf8 = atoms_->existingAtom("UTF8_STRING");
    auto text = [&](const char* name) -> QString {
        auto bytes = property(window, name, utf8);
        // Keeps only the text before the first zero byte.
        return bytes ? QString::fromUtf8(*bytes).section(QChar(0), 0, 0).trimmed() : QString();
    };
    QString identity = text("_GTK_APPLICATION_ID");
    if (identity.isEmpty()) {
        // KDE names the file, sometimes with its folder or suffix.
        identity = QFileInfo(text("_KDE_NET_WM_DESKTOP_FILE")).fileName();
        // "/apps/org.example.Editor.desktop" has lost its folder by now; chopping the 8 characters
        // of the suffix leaves "org.example.Editor".
        if (identity.endsWith(QLatin1String(".desktop")))
            identity.chop(8);
    }
    const auto [instance, windowClass] = classOf(window);
    const DesktopEntryIndex& index = index_ ? *index_ : DesktopEntryIndex::shared();
    // Without a matching desktop entry the class itself becomes the identity; if only the instance
    // is set, the identity stays empty.
    if (identity.isEmpty() && (!instance.isEmpty() || !windowClass.isEmpty()))
        identity = index.identityForWindowClass(instance, windowClass).value_or(windowClass);
    if (!identity.isEmpty())
        app.identity = identity;
    if (const DesktopEntryIndex::Entry* entry = identity.isEmpty() ? nullptr : index.entry(identity);
        entry && !entry->name.isEmpty())
        app.name = entry->name;
    else if (!windowClass.isEmpty())
        app.name = windowClass;
    // On false neither field has been written, so a caller can pass the same object on for the
    // next window.
    return app.identity || app.name;
}

FrontmostApplication X11Workspace::frontmostApplication() const
{
    std::lock_guard lock(mutex_);
    if (!connect())
        return {};
    const auto active = property(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (!active || active->size() < 4)
        return {};
    const uint32_t window = *reinterpret_cast<const uint32_t*>(active->constData());
    if (window == XCB_WINDOW_NONE)
        return {};
    FrontmostApplication app;
    app.windowID = window;
    if (isOwnWindow(window)) {
        // The window manager may go on naming a window of ours after it was hidden (openbox 3.6.1 does when
        // no other window is left): a hidden panel is in front of nothing, and copies then are not our own.
        if (!isShown(window))
            return {};
        app.identity = ownIdentity();
        app.name = QGuiApplication::applicationDisplayName();
    } else {
        // The result is ignored on purpose: a window that nothing names is still reported with its
        // id and title.
        identify(window, app);
    }
    const QString title = titleOf(window);
    if (!title.isEmpty())
        app.windowTitle = title;
    return app;
}

std::optional<FrontmostApplication> X11Workspace::copyingApplication(const FrontmostApplication& front) const
{
    std::lock_guard lock(mutex_);
    if (!connect())
        return std::nullopt;
    const uint32_t clipboard = atoms_->existingAtom("CLIPBOARD");
    if (clipboard == XCB_ATOM_NONE)
        return std::nullopt;
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, clipboard), nullptr));
    if (!reply || reply->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    const uint32_t owner = reply->owner;
    // The front application already stands for this owner, so there is nothing to add. Without a
    // front window the test is skipped.
    if (front.windowID && sameClient(owner, *front.windowID))
        return std::nullopt;
    const std::optional<uint32_t> pid = processOf(owner);
    FrontmostApplication app;
    app.windowID = owner;
    if (pid == uint32_t(getpid())) {
        app.identity = ownIdentity();
        app.name = QGuiApplication::applicationDisplayName();
        return app;
    }
    if (identify(owner, app))
        return app;
    // A toolkit's clipboard window is often a bare one; the program's own windows name it.
    FrontmostApplication named = managedApplicationOf(owner, pid);
    // The id stays that of the clipboard owner, not of the managed window that gave the name, and
    // is returned even when no name was found.
    named.windowID = owner;
    return named;
}

FrontmostApplication X11Workspace::managedApplicationOf(uint32_t window, std::optional<uint32_t> pid) const
{
    FrontmostApplication app;
    const auto list = property(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    if (!list)
        return app;
    const auto* windows = reinterpret_cast<const uint32_t*>(list->constData());
    for (qsizetype i = 0; i < list->size() / qsizetype(sizeof(uint32_t)); ++i) {
        const uint32_t managed = windows[i];
        // The client comparison needs no round trip, so the process id is fetched only when it
        // fails and the owner's own id is known.
        if (!sameClient(managed, window) && (!pid || processOf(managed) != pid))
            continue;
        if (identify(managed, app))
            return app;
    }
    return app;
}
