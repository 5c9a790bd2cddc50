#include "Platform/Portal/PortalRequests.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "Util/Log.h"

const QString PortalRequests::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalRequests::path = QStringLiteral("/org/freedesktop/portal/desktop");

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

PortalRequests::PortalRequests(QDBusConnection bus, QString tokenPrefix, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), tokenPrefix_(std::move(tokenPrefix))
{
    // Every Request's Response, whatever its path: the one a call returns is known only once it answers,
    // and its Response may follow the answer at once.
    if (!bus_.connect(service, QString(), requestInterface, QStringLiteral("Response"), this,
            SLOT(answered(uint, QVariantMap, QDBusMessage))))
        Log::warning(Log::ui(), "cannot follow the desktop portal's answers");
}

QString PortalRequests::nextToken()
{
    return QStringLiteral("%1%2").arg(tokenPrefix_).arg(++tokens_);
}

QString PortalRequests::pathText(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

void PortalRequests::call(const QString& interface, const QString& method, QVariantList arguments, Answer answer,
    std::function<void()> failed)
{
    const QString token = nextToken();
    // The portal makes the Request's path from the caller's bus name and the token, so its Response is
    // awaited there from before the call; the path the call returns is the one that counts.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = QStringLiteral("%1/request/%2/%3").arg(path, sender, token);
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    pending_[expected] = std::move(answer);

    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected, method, failed = std::move(failed)](
                                                                    QDBusPendingCallWatcher* done) {
        done->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *done;
        const auto waiting = pending_.find(expected);
        if (waiting == pending_.end())
            return; // answered already on the expected path
        if (reply.isError()) {
            Log::warning(Log::ui(), "the desktop portal refused %s: %s", qPrintable(method), qPrintable(reply.error().message()));
            pending_.erase(waiting);
            failed();
            return;
        }
        const QString handle = reply.value().path();
        if (handle == expected || handle.isEmpty())
            return;
        // A portal that named the Request otherwise: only its own path answers this call.
        Answer answer = std::move(waiting->second);
        pending_.erase(waiting);
        const auto early = unclaimed_.find(handle);
        if (early != unclaimed_.end()) {
            const auto [code, results] = early->second;
            unclaimed_.erase(early);
            answer(code, results);
            return;
        }
        pending_[handle] = std::move(answer);
    });
}

void PortalRequests::answered(uint code, const QVariantMap& results, const QDBusMessage& message)
{
    if (message.interface() != requestInterface)
        return;
    const auto found = pending_.find(message.path());
    if (found == pending_.end()) {
        // Perhaps the Response of a call whose answer, naming this path, is still on its way; a few are
        // kept for that.
        if (message.path().startsWith(path + QStringLiteral("/request/"))) {
            if (unclaimed_.size() >= 8)
                unclaimed_.erase(unclaimed_.begin());
            unclaimed_[message.path()] = {code, results};
        }
        return;
    }
    Answer answer = std::move(found->second);
    pending_.erase(found);
    answer(code, results);
}
