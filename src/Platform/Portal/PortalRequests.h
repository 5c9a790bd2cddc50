#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>

class QDBusMessage;

// Calls on the desktop portal (org.freedesktop.portal.Desktop on the session bus) that answer later,
// through a Request object's Response. The Request's path is known before the call, so its Response is
// awaited from before it and cannot be missed; where the call returns another path, that one's Response
// answers it, and no other. Main thread only.
class PortalRequests final : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(uint code, const QVariantMap& results)>;

    static const QString service;
    static const QString path;

    explicit PortalRequests(QDBusConnection bus, QString tokenPrefix, QObject* parent = nullptr);

    QDBusConnection& bus() { return bus_; }
    // A token no other call of this object has used: "<prefix><n>".
    QString nextToken();
    // Calls `method` of `interface`, the last of `arguments` being its options, to which the handle token
    // is added; `answer` runs with the Response, or `failed` when the call itself is refused.
    void call(const QString& interface, const QString& method, QVariantList arguments, Answer answer,
        std::function<void()> failed);

    // A session handle arrives as an object path from some portals and as a string from others.
    static QString pathText(const QVariant& value);

private Q_SLOTS:
    void answered(uint code, const QVariantMap& results, const QDBusMessage& message);

private:
    QDBusConnection bus_;
    QString tokenPrefix_;
    std::map<QString, Answer> pending_; // by the Request object's path
    std::map<QString, std::pair<uint, QVariantMap>> unclaimed_; // Responses no call awaits (yet), by path
    int tokens_ = 0;
};
