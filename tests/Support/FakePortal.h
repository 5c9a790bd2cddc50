#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

// A desktop portal of the test's own on a private bus: the object org.freedesktop.portal.Desktop serves,
// answering through Request objects as the real portal does, with sessions the client can close. Each
// interface's fake handles its own methods.
class FakePortal : public QDBusVirtualObject {
    Q_OBJECT
public:
    static const QString desktopPath;

    explicit FakePortal(QDBusConnection connection);
    ~FakePortal() override;

    bool isValid() const { return registered_; }

    // True: as an old portal, each Request gets a path of the portal's own, not the one made from the
    // caller's name and token; a Response that ends the call with answer 2 comes first on the path the
    // caller expected, then the real one on the path returned.
    bool ownRequestPaths = false;

    QStringList sessions;       // every session the client created, by path
    QStringList closedSessions; // every session the client closed, by path

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

protected:
    // A call on the portal other than a session's Close; false for one the fake does not know.
    virtual bool handlePortalMessage(const QDBusMessage& message) = 0;
    // Replies with a Request path and sends its Response.
    void answer(const QDBusMessage& message, const QVariantMap& options, uint code, const QVariantMap& results);
    // Answers a CreateSession call with a new session; false for any other message.
    bool createSession(const QDBusMessage& message);
    // Answers as a portal without the interface does.
    bool refuseUnknown(const QDBusMessage& message);

    QDBusConnection connection_;

private:
    bool registered_ = false;
    int ownPaths_ = 0;
};
