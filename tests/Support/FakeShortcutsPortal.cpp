/*
 * Answers the GlobalShortcuts and registry interfaces, logging each call by name before it is
 * answered or refused. Bindings are kept in kept_ by session token, not by path: CreateSession
 * sets the token, and ListShortcuts and BindShortcuts take it back from the session's path. A
 * later session with the same token therefore finds the earlier bindings. The two signal methods
 * run the other way, from the test to the client.
 */
#include "Support/FakeShortcutsPortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <algorithm>

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString registryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");

} // namespace

FakeShortcutsPortal::FakeShortcutsPortal(QDBusConnection connection) : FakePortal(std::move(connection))
{
    // Shortcut lists travel inside QVariants below, and QtDBus can marshal only types registered
    // with it.
    registerPortalShortcutTypes();
}

QString FakeShortcutsPortal::tokenOf(const QString& session) const
{
    return session.section(QLatin1Char('/'), -1);
}

bool FakeShortcutsPortal::handleRegistry(const QDBusMessage& message)
{
    calls << message.member();
    if (!offersRegistry || message.member() != QLatin1String("Register") || message.arguments().size() != 2)
        return refuseUnknown(message);
    registeredIDs << message.arguments().constFirst().toString();
    if (registryAnswers)
        connection_.send(message.createReply());
    // True even without a reply: false would make QtDBus send an error, and the caller would no
    // longer be left waiting.
    return true;
}

bool FakeShortcutsPortal::handlePortalMessage(const QDBusMessage& message)
{
    if (message.path() != desktopPath)
        return false;
    if (message.interface() == registryInterface)
        return handleRegistry(message);
    if (message.interface() != shortcutsInterface)
        return false;
    calls << message.member();
    if (!offersShortcuts)
        return refuseUnknown(message);
    const QVariantList args = message.arguments();
    if (createSession(message)) {
        const QString token = tokenOf(sessions.back());
        sessionTokens << token;
        sessionShortcuts = portalShortcuts(qdbus_cast<QVariantMap>(args[0]).value(QStringLiteral("shortcuts")));
        // Only ids the token lacks are added. If it already has "open" under an older trigger,
        // that entry stays; a new id is appended with the current triggerDescription.
        if (bindsWithTheSession)
            for (const PortalShortcut& s : answered(sessionShortcuts))
                if (std::none_of(kept_[token].begin(), kept_[token].end(), [&](const PortalShortcut& k) { return k.id == s.id; }))
                    kept_[token].push_back(s);
        return true;
    }
    if (message.member() == QLatin1String("ListShortcuts") && args.size() == 2) {
        const QString token = tokenOf(qdbus_cast<QDBusObjectPath>(args[0]).path());
        // A token not seen before gets an empty list from kept_[token], so the answer is still 0.
        answer(message, qdbus_cast<QVariantMap>(args[1]), 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(kept_[token])}});
        return true;
    }
    if (message.member() == QLatin1String("BindShortcuts") && args.size() == 4) {
        ++bindCalls;
        boundSession = qdbus_cast<QDBusObjectPath>(args[0]).path();
        bound = portalShortcuts(args[1]);
        // When shortcuts come with the session, the ones passed here are recorded in `bound` but
        // do not affect the list.
        PortalShortcutList list = bindsWithTheSession ? kept_[tokenOf(boundSession)] : answered(bound);
        QVariantMap results;
        // A binding replaces the token's whole list rather than adding to it. With bindAnswer 1
        // nothing is kept and the results carry no list at all.
        if (bindAnswer == 0 && bindLists)
            kept_[tokenOf(boundSession)] = list;
        if (bindAnswer == 0)
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bindLists ? list : PortalShortcutList()));
        answer(message, qdbus_cast<QVariantMap>(args[3]), bindAnswer, results);
        return true;
    }
    return false;
}

PortalShortcutList FakeShortcutsPortal::answered(const PortalShortcutList& asked) const
{
    PortalShortcutList list;
    // Only the id and description survive from what the client sent; each shortcut gets the same
    // trigger text.
    for (const PortalShortcut& s : asked)
        list.push_back({s.id, {{QStringLiteral("description"), s.properties.value("description")},
                                  {QStringLiteral("trigger_description"), triggerDescription}}});
    return list;
}

void FakeShortcutsPortal::activate(const QString& session, const QString& id)
{
    QDBusMessage signal = QDBusMessage::createSignal(desktopPath, shortcutsInterface, QStringLiteral("Activated"));
    // qulonglong gives the unsigned 64-bit type the signal's third argument has; a plain int would
    // change its signature.
    signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1234) << QVariantMap();
    connection_.send(signal);
}

void FakeShortcutsPortal::changeShortcuts(const QString& session, const PortalShortcutList& shortcuts)
{
    // Stored before the signal goes out, so a client that reacts with ListShortcuts gets the new
    // set. A shortcut left out of `shortcuts` is gone.
    kept_[tokenOf(session)] = shortcuts;
    QDBusMessage signal = QDBusMessage::createSignal(desktopPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"));
    signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts);
    connection_.send(signal);
}
