#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QFile>
#include <QKeySequence>
#include <QUuid>
#include <gtest/gtest.h>

#include "Capture/HotKeyCenter.h"
#include "Platform/Portal/PortalGlobalShortcuts.h"
#include "Support/KdeDesktopPortal.h"
#include "Support/Xclip.h"

// Tavrix's shortcut through Plasma 5.27's own portal (1.16, KDE backend 5.27) on KWin, and what the
// desktop's shortcut service (kglobalaccel, which KWin serves) keeps of it.
namespace {

using State = HotKeyBinding::State;
using Route = HotKeyBinding::Route;

struct KeptShortcut {
    QString name, friendlyName, component, componentFriendlyName;
    QList<int> keys;
};

// Every shortcut kglobalaccel keeps under `component`'s object (allShortcutInfos: a(ssssssaiai)).
QList<KeptShortcut> keptShortcuts(const QString& component)
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), component, QStringLiteral("org.kde.kglobalaccel.Component"),
        QStringLiteral("allShortcutInfos")));
    QList<KeptShortcut> kept;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return kept;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        KeptShortcut s;
        QString context, contextName;
        QList<int> defaults;
        list.beginStructure();
        list >> s.name >> s.friendlyName >> s.component >> s.componentFriendlyName >> context >> contextName >> s.keys >> defaults;
        list.endStructure();
        kept << s;
    }
    list.endArray();
    return kept;
}

} // namespace

// The backend binds only the shortcuts that come with the session (its BindShortcuts binds nothing). The
// shortcut is bound with the keys proposed, kept under "Tavrix" (the portal cannot tell a program's id
// outside a systemd unit) as "Open Tavrix", the backend opens its shortcut settings there once, and a
// press reaches Tavrix.
TEST(KdePortalKWinTest, TheShortcutIsBoundAndKeptUnderTavrix)
{
    KdeDesktopPortal portal;
    if (!portal.isUnpacked())
        GTEST_SKIP() << "no desktop portal unpacked in " << KdeDesktopPortal::folder().toStdString()
                     << " (scripts/install-deps unpacks it)";
    ASSERT_TRUE(portal.isValid()) << portal.log().toStdString();
    auto memory = std::make_shared<UserDefaults>("portal." + QUuid::createUuid().toString(QUuid::Id128));
    {
        HotKeyCenter center(std::make_unique<PortalGlobalShortcuts>(QDBusConnection::sessionBus(), memory));
        int presses = 0;
        ASSERT_TRUE(center.registerShortcut(Shortcut::defaultShortcut(), [&] { ++presses; }));
        ASSERT_TRUE(waitUntil([&] { return center.binding().state != State::asking; }, 60000));
        EXPECT_EQ(center.binding(), (HotKeyBinding{Route::desktop, State::bound, "Meta+Shift+V"})) << portal.log().toStdString();

        const QList<KeptShortcut> kept = keptShortcuts(QStringLiteral("/component/Tavrix"));
        ASSERT_EQ(kept.size(), 1) << portal.log().toStdString();
        EXPECT_EQ(kept[0].name, "open-panel");
        EXPECT_EQ(kept[0].friendlyName, "Open Tavrix");
        EXPECT_EQ(kept[0].component, "Tavrix");
        EXPECT_EQ(kept[0].componentFriendlyName, "Tavrix");
        EXPECT_EQ(kept[0].keys, QList<int>{QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_V).toCombined()});
        EXPECT_EQ(portal.opened(), QStringList{"systemsettings://kcm_keys/Tavrix"});

        // A press, as kglobalaccel reports one.
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"),
            QStringLiteral("/component/Tavrix"), QStringLiteral("org.kde.kglobalaccel.Component"),
            QStringLiteral("invokeShortcut")) << QStringLiteral("open-panel") << QStringLiteral("default"));
        EXPECT_TRUE(waitUntil([&] { return presses == 1; }, 30000));
    }
    QFile::remove(memory->path());
}
