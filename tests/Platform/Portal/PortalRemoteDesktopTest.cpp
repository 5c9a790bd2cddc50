#include <gtest/gtest.h>

#include <QFile>

#include "Platform/Portal/PortalRemoteDesktop.h"
#include "Support/FakeRemoteDesktopPortal.h"
#include "Support/PrivateSessionBus.h"
#include "Support/Xclip.h"

// Typing the paste through the desktop portal's remote desktop, against a portal of the test's own on a
// private session bus.
namespace {

using Grant = PortalRemoteDesktop::Grant;
using Answer = PortalRemoteDesktop::Answer;

const QString domain = QStringLiteral("app.tavrix.Tests.RemoteDesktop");

class PortalRemoteDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(UserDefaults::filePath(domain));
        ASSERT_TRUE(bus.isValid());
        ASSERT_TRUE(portal.isValid());
    }
    void TearDown() override { QFile::remove(UserDefaults::filePath(domain)); }

    // A client as Tavrix makes one at each start, once the portal has said what it offers.
    std::unique_ptr<PortalRemoteDesktop> start()
    {
        auto client = std::make_unique<PortalRemoteDesktop>(bus.connect(QStringLiteral("client%1").arg(++starts)), domain);
        EXPECT_EQ(client->grant(), Grant::unknown);
        EXPECT_TRUE(waitUntil([&] { return client->grant() != Grant::unknown; }));
        return client;
    }

    static Answer stored() { return PortalRemoteDesktop::storedAnswer(UserDefaults(domain)); }

    PrivateSessionBus bus;
    FakeRemoteDesktopPortal portal{bus.connect("portal")};
    int starts = 0;
};

const std::vector<std::pair<int, uint>> ctrlV = {{0xffe3, 1}, {0x76, 1}, {0x76, 0}, {0xffe3, 0}};
// With Shift held the V key gives V, the symbol terminals match Ctrl+Shift+V by.
const std::vector<std::pair<int, uint>> ctrlShiftV = {
    {0xffe3, 1}, {0xffe1, 1}, {0x56, 1}, {0x56, 0}, {0xffe1, 0}, {0xffe3, 0}};

} // namespace

TEST_F(PortalRemoteDesktopTest, AskedOnceForTheKeyboardItTypesCtrlVAndStartsWithoutAskingNextTime)
{
    auto first = start();
    EXPECT_EQ(first->grant(), Grant::unasked);
    EXPECT_EQ(first->version(), 2u);
    EXPECT_FALSE(first->sendPaste(PasteKey::controlV));
    EXPECT_TRUE(portal.sessions.isEmpty()); // nothing asked before the user says so

    first->ask();
    EXPECT_EQ(first->grant(), Grant::asking);
    ASSERT_TRUE(waitUntil([&] { return first->grant() == Grant::granted; }));
    ASSERT_EQ(portal.sessions.size(), 1);
    ASSERT_EQ(portal.selected.size(), 1u);
    EXPECT_EQ(portal.selected[0].value("types").toUInt(), 1u); // the keyboard alone
    EXPECT_EQ(portal.selected[0].value("persist_mode").toUInt(), 2u);
    EXPECT_FALSE(portal.selected[0].contains("restore_token"));
    EXPECT_EQ(portal.dialogs, 1);
    EXPECT_EQ(stored(), Answer::allowed);

    // Each paste key as key symbols, in order, in the session; a terminal without one gets nothing.
    const struct {
        PasteKey key;
        bool sent;
        std::vector<std::pair<int, uint>> keysyms;
    } cases[] = {{PasteKey::controlV, true, ctrlV}, {PasteKey::controlShiftV, true, ctrlShiftV}, {PasteKey::none, false, {}}};
    for (const auto& c : cases) {
        portal.keysyms.clear();
        portal.keySessions.clear();
        EXPECT_EQ(first->sendPaste(c.key), c.sent);
        waitUntil([&] { return portal.keysyms.size() >= c.keysyms.size() && !c.keysyms.empty(); }, c.sent ? 10000 : 200);
        EXPECT_EQ(portal.keysyms, c.keysyms);
        EXPECT_EQ(portal.keySessions, QStringList(qsizetype(c.keysyms.size()), portal.sessions[0]));
    }

    // Quit: the session ends with it. The next start restores the kept permission: no dialog.
    first.reset();
    EXPECT_TRUE(waitUntil([&] { return portal.closedSessions == QStringList{portal.sessions[0]}; }));
    auto second = start();
    // Being restored, or already restored: the test's portal may answer before start() returns.
    EXPECT_TRUE(second->grant() == Grant::asking || second->grant() == Grant::granted) << int(second->grant());
    ASSERT_TRUE(waitUntil([&] { return second->grant() == Grant::granted; }));
    ASSERT_EQ(portal.selected.size(), 2u);
    EXPECT_EQ(portal.selected[1].value("restore_token").toString(), "token-from-the-desktop");
    EXPECT_EQ(portal.dialogs, 1);
}

TEST_F(PortalRemoteDesktopTest, WithoutAKeptPermissionTheNextStartAsksAgain)
{
    portal.version = 1;
    auto first = start();
    first->ask();
    ASSERT_TRUE(waitUntil([&] { return first->grant() == Grant::granted; }));
    EXPECT_FALSE(portal.selected[0].contains("persist_mode"));
    first.reset();
    auto second = start();
    ASSERT_TRUE(waitUntil([&] { return second->grant() == Grant::granted; }));
    EXPECT_EQ(portal.dialogs, 2);
    EXPECT_FALSE(portal.selected[1].contains("restore_token"));
}

TEST_F(PortalRemoteDesktopTest, RefusedInTheDialogItCopiesOnlyAndIsNotAskedAgainByItself)
{
    portal.startAnswer = 1;
    auto first = start();
    first->ask();
    ASSERT_TRUE(waitUntil([&] { return first->grant() == Grant::refused; }));
    EXPECT_FALSE(first->sendPaste(PasteKey::controlV));
    EXPECT_EQ(stored(), Answer::refused);
    EXPECT_TRUE(waitUntil([&] { return portal.closedSessions == portal.sessions; }));
    first.reset();

    auto second = start();
    EXPECT_EQ(second->grant(), Grant::unasked);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(portal.sessions.size(), 1);
    // Asked again from Settings, and allowed this time.
    portal.startAnswer = 0;
    second->ask();
    ASSERT_TRUE(waitUntil([&] { return second->grant() == Grant::granted; }));
    EXPECT_EQ(stored(), Answer::allowed);
    EXPECT_TRUE(portal.keysyms.empty());
}

// The desktop's backend fails to start the session (answer 2): that is no refusal of the user's, and what
// failed is said and kept; asked again, it may start.
TEST_F(PortalRemoteDesktopTest, ABackendThatFailsIsNoRefusal)
{
    portal.startAnswer = 2;
    auto first = start();
    first->ask();
    ASSERT_TRUE(waitUntil([&] { return first->grant() != Grant::asking; }));
    EXPECT_EQ(first->grant(), Grant::failed);
    EXPECT_EQ(first->failure(), "the desktop could not start the session");
    EXPECT_EQ(stored(), Answer::failed);
    EXPECT_EQ(PortalRemoteDesktop::storedFailure(UserDefaults(domain)), "the desktop could not start the session");
    portal.startAnswer = 0;
    first->ask();
    ASSERT_TRUE(waitUntil([&] { return first->grant() == Grant::granted; }));
    EXPECT_EQ(stored(), Answer::allowed);
    EXPECT_EQ(PortalRemoteDesktop::storedFailure(UserDefaults(domain)), QString());
}

TEST_F(PortalRemoteDesktopTest, TheDesktopEndingTheSessionEndsTyping)
{
    auto client = start();
    client->ask();
    ASSERT_TRUE(waitUntil([&] { return client->grant() == Grant::granted; }));
    portal.closeSession(portal.sessions[0]);
    ASSERT_TRUE(waitUntil([&] { return client->grant() == Grant::unasked; }));
    EXPECT_FALSE(client->sendPaste(PasteKey::controlV));
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(portal.keysyms.empty());
}

TEST_F(PortalRemoteDesktopTest, APortalWithoutAKeyboardToGiveIsUnavailable)
{
    const struct {
        const char* label;
        bool offers;
        uint types;
    } cases[] = {
        {"no RemoteDesktop interface", false, 7},
        {"pointer only", true, 2},
    };
    for (const auto& c : cases) {
        portal.offersRemoteDesktop = c.offers;
        portal.availableDeviceTypes = c.types;
        auto client = start();
        EXPECT_EQ(client->grant(), Grant::unavailable) << c.label;
        EXPECT_EQ(client->version(), 0u) << c.label;
        client->ask();
        EXPECT_EQ(client->grant(), Grant::unavailable) << c.label;
        EXPECT_FALSE(client->sendPaste(PasteKey::controlV)) << c.label;
    }
    EXPECT_TRUE(portal.sessions.isEmpty());
}
