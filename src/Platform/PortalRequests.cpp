/*
 * Makes portal calls whose results arrive later as a signal. call works out the Request's path,
 * files the answer function under it in pending_ and connects to its Response, all before sending,
 * so that a quick Response finds its listener. answered then looks up the function by the signal's
 * path and runs it; an error reply to the call itself runs failed instead. In both cases the entry
 * and the signal connection are removed first.
 */
#include "Platform/PortalRequests.h"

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
    // The unique bus name :1.42 loses its colon and has its dot replaced, giving 1_42; with the
    // token tavrix2 the path ends in /request/1_42/tavrix2.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = QStringLiteral("%1/request/%2/%3").arg(path, sender, token);
    // The caller has to pass an options map last, even an empty one: takeLast needs an element to
    // remove.
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments << options;
    pending_[request] = std::move(answer);
    bus_.connect(service, request, requestInterface, QStringLiteral("Response"), this,
        SLOT(answered(uint, QVariantMap, QDBusMessage)));

    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request, method, failed = std::move(failed)](
                                                                    QDBusPendingCallWatcher* done) {
        done->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *done;
        // A reply without an error settles nothing yet, as the result comes with the Response; the
        // entry stays in pending_ for it.
        if (!reply.isError())
            return;
        Log::warning(Log::ui(), "the desktop portal refused %s: %s", qPrintable(method), qPrintable(reply.error().message()));
        pending_.erase(request);
        bus_.disconnect(service, request, requestInterface, QStringLiteral("Response"), this,
            SLOT(answered(uint, QVariantMap, QDBusMessage)));
        failed();
    });
}

void PortalRequests::answered(uint code, const QVariantMap& results, const QDBusMessage& message)
{
    const auto found = pending_.find(message.path());
    if (found == pending_.end())
        return;
    // Moved out and erased before it runs, because the function may start another call and so
    // change pending_.
    Answer answer = std::move(found->second);
    pending_.erase(found);
    bus_.disconnect(service, message.path(), requestInterface, QStringLiteral("Response"), this,
        SLOT(answered(uint, QVariantMap, QDBusMessage)));
    answer(code, results);
}
