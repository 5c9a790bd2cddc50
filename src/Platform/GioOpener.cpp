/*
 * Finds, launches and reveals through GIO and the session bus. Queries copy GIO's objects into
 * DesktopApp values and release them at once, so callers hold no GIO reference. Launching a chosen
 * application goes the other way: lookUp() fetches the entry again by its id, the caller releases
 * it after the launch, and reportLaunch() logs a failure and frees the error. Revealing asks the
 * file manager over D-Bus and falls back on opening the folder.
 */
#include "Platform/GioOpener.h"

#include "Util/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QMimeDatabase>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace {

std::optional<DesktopApp> describe(GAppInfo* info)
{
    if (!info || !G_IS_DESKTOP_APP_INFO(info))
        return std::nullopt;
    const char* filename = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    const char* id = g_app_info_get_id(info);
    if (!filename)
        return std::nullopt;
    // Resolves symbolic links, so that paths can be compared as strings elsewhere, and comes out
    // empty when the file no longer exists; such an entry is dropped.
    const QString path = QFileInfo(QString::fromUtf8(filename)).canonicalFilePath();
    if (path.isEmpty())
        return std::nullopt;
    return DesktopApp{QString::fromUtf8(id ? id : ""), path, QString::fromUtf8(g_app_info_get_display_name(info))};
}

// Takes over the list together with the reference held on each element and frees both.
// Applications that describe() cannot express are left out.
std::vector<DesktopApp> describeAll(GList* list)
{
    std::vector<DesktopApp> apps;
    for (GList* node = list; node; node = node->next)
        if (auto app = describe(G_APP_INFO(node->data)))
            apps.push_back(*app);
    g_list_free_full(list, g_object_unref);
    return apps;
}

// The desktop entry behind `app`, looked up again by id so that only installed entries are launched.
GAppInfo* lookUp(const DesktopApp& app)
{
    if (app.id.isEmpty())
        return nullptr;
    GDesktopAppInfo* info = g_desktop_app_info_new(app.id.toUtf8().constData());
    if (!info)
        return nullptr;
    const char* filename = g_desktop_app_info_get_filename(info);
    // The id may resolve to a different file than the one described, for instance when an entry in
    // the user's folder now hides the system's. Nothing is launched then.
    if (!filename || QFileInfo(QString::fromUtf8(filename)).canonicalFilePath() != app.path) {
        g_object_unref(info);
        return nullptr;
    }
    // The caller owns this reference and must release it.
    return G_APP_INFO(info);
}

// Consumes `error`: on failure it is logged and freed here, so the caller must not use its pointer
// afterwards. A null error is logged as unknown.
bool reportLaunch(gboolean ok, GError* error, const char* what)
{
    if (!ok) {
        Log::warning(Log::ui(), "could not %s: %s", what, error ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return ok;
}

bool openWithDefault(const QUrl& url)
{
    GError* error = nullptr;
    const gboolean ok =
        g_app_info_launch_default_for_uri(url.toString(QUrl::FullyEncoded).toUtf8().constData(), nullptr, &error);
    return reportLaunch(ok, error, "open an address with its default application");
}

} // namespace

QString GioOpener::contentTypeFor(const QUrl& url)
{
    // The MIME database judges a file by name and content, and a folder comes out as
    // "inode/directory".
    if (url.isLocalFile())
        return QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
    return QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
}

std::optional<DesktopApp> GioOpener::defaultForUrl(const QUrl& url)
{
    if (url.isLocalFile())
        return defaultForType(contentTypeFor(url));
    GAppInfo* info = g_app_info_get_default_for_uri_scheme(url.scheme().toLower().toUtf8().constData());
    // describe() copies what it needs, so the object can be released before the result is
    // returned.
    auto app = describe(info);
    if (info)
        g_object_unref(info);
    return app;
}

std::optional<DesktopApp> GioOpener::defaultForType(const QString& mimeType)
{
    // FALSE also admits applications that take file paths but no URIs.
    GAppInfo* info = g_app_info_get_default_for_type(mimeType.toUtf8().constData(), FALSE);
    auto app = describe(info);
    if (info)
        g_object_unref(info);
    return app;
}

std::vector<DesktopApp> GioOpener::allForUrl(const QUrl& url)
{
    // One query serves files and addresses alike, because a scheme has a content type too: https
    // is looked up as "x-scheme-handler/https".
    return allForType(contentTypeFor(url));
}

std::vector<DesktopApp> GioOpener::allForType(const QString& mimeType)
{
    return describeAll(g_app_info_get_all_for_type(mimeType.toUtf8().constData()));
}

std::optional<DesktopApp> GioOpener::installedApp(const QString& desktopFilePath)
{
    const QFileInfo file(desktopFilePath);
    if (!file.fileName().endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    // The id of an entry in a subfolder of an applications folder joins the folders with "-"; the
    // lookup by the plain file name finds the common case, and the path check refuses any other file.
    GDesktopAppInfo* info = g_desktop_app_info_new(file.fileName().toUtf8().constData());
    if (!info)
        return std::nullopt;
    auto app = describe(G_APP_INFO(info));
    g_object_unref(info);
    // A file elsewhere that merely shares its name with an installed entry has another canonical
    // path and is refused. A missing file has an empty one, which cannot match because describe()
    // never returns an empty path.
    if (!app || app->path != file.canonicalFilePath())
        return std::nullopt;
    return app;
}

bool GioOpener::open(const QUrl& url)
{
    return openWithDefault(url);
}

bool GioOpener::openWith(const QUrl& url, const DesktopApp& app)
{
    GAppInfo* info = lookUp(app);
    if (!info)
        return false;
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    // The list holds a bare pointer into `uri`, which therefore has to live until the launch
    // returns; g_list_free then frees the nodes and leaves the string alone.
    GList* uris = g_list_append(nullptr, const_cast<char*>(uri.constData()));
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_uris(info, uris, nullptr, &error);
    g_list_free(uris);
    g_object_unref(info);
    return reportLaunch(ok, error, "open an address with the chosen application");
}

bool GioOpener::launch(const DesktopApp& app)
{
    GAppInfo* info = lookUp(app);
    if (!info)
        return false;
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch(info, nullptr, nullptr, &error);
    g_object_unref(info);
    return reportLaunch(ok, error, "launch an application");
}

void GioOpener::reveal(const QUrl& file)
{
    // The fallback for both failures below: for "/tmp/a.txt" it opens "/tmp".
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    // The service counts as present when it is running or when the bus can start it on demand.
    const bool present = names
        && (names->isServiceRegistered(service).value()
            || names->activatableServiceNames().value().contains(service));
    if (!present) {
        openWithDefault(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, which is left empty.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // The call does not block, so reveal() returns before the answer arrives. The lambda therefore
    // captures the folder by value.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* w) {
        if (w->isError()) {
            Log::info(Log::ui(), "the file manager did not show the file (%s); opening its folder",
                qPrintable(w->error().message()));
            openWithDefault(folder);
        }
        // The watcher has no parent and must be deleted here, but not directly, since it is still
        // emitting the signal.
        w->deleteLater();
    });
}
