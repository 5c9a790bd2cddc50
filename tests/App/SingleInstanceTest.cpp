/*
 * Checks that a second launch finds the running instance through a shared folder and hands its
 * arguments over. The messages are tested first as bytes, with frame and unframe, then the folder
 * and its lock with acquire, and last the whole exchange. There the holder must have acquired and
 * listened before another instance calls handOff, and the refused arguments come back as the
 * answer.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <future>

#include "App/SingleInstance.h"
#include "Support/QtPrinters.h"
#include "Support/Xclip.h"

TEST(SingleInstanceTest, MessagesComeBackWholeAndOnlyWhenComplete)
{
    const QStringList sent = {"--open", "", "wörd with spaces", QString(3000, u'x')};
    const QByteArray wire = SingleInstance::frame(sent) + SingleInstance::frame({"--settings"});
    QByteArray buffer;
    bool rejected = true;
    for (qsizetype i = 0; i < 10; ++i) { // a first message cut anywhere is not yet a message
        buffer = wire.left(i);
        EXPECT_FALSE(SingleInstance::unframe(buffer, &rejected).has_value());
        EXPECT_FALSE(rejected);
    }
    buffer = wire;
    // Each call takes one message off the front of the buffer, so two written back to back are
    // read by two calls.
    EXPECT_EQ(SingleInstance::unframe(buffer, &rejected), sent);
    EXPECT_EQ(SingleInstance::unframe(buffer, &rejected), QStringList{"--settings"});
    EXPECT_TRUE(buffer.isEmpty());
    buffer = SingleInstance::frame({});
    EXPECT_EQ(SingleInstance::unframe(buffer, &rejected), QStringList{});
}

TEST(SingleInstanceTest, OversizedAndMalformedMessagesAreRejected)
{
    // A message is a 4-byte length, highest byte first, then its text: 0 0 0 3 announces 3 bytes,
    // abc, but the last of them is not zero. 7f ff ff ff announces 2147483647 bytes and is
    // rejected with none of them there.
    const struct { const char* name; QByteArray wire; } cases[] = {
        {"over the cap", SingleInstance::frame({QString(70 * 1024, u'x')})},
        {"length over the cap", QByteArray("\x7f\xff\xff\xff", 4)},
        {"not ended by a zero byte", QByteArray("\0\0\0\3abc", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer = c.wire;
        bool rejected = false;
        EXPECT_FALSE(SingleInstance::unframe(buffer, &rejected).has_value());
        EXPECT_TRUE(rejected);
    }
}

TEST(SingleInstanceTest, OneHolderPerFolderAndTheFolderIsPrivate)
{
    QTemporaryDir root;
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
    const std::optional<QString> folder = SingleInstance::defaultFolder();
    // Put back before the assertions, as a failed ASSERT leaves the test at once.
    qputenv("XDG_RUNTIME_DIR", previous);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, root.path() + "/Tavrix");
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(*folder) & others, QFileDevice::Permissions());

    SingleInstance first(*folder);
    SingleInstance second(*folder);
    EXPECT_TRUE(first.acquire());
    EXPECT_FALSE(second.acquire());
}

TEST(SingleInstanceTest, AFolderThatIsALinkIsNotUsed)
{
    QTemporaryDir root;
    // The link leads to an existing folder, so it is refused for being a link and not for a
    // missing target.
    ASSERT_TRUE(QFile::link(root.path(), root.path() + "/Tavrix"));
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
    EXPECT_FALSE(SingleInstance::defaultFolder().has_value());
    qputenv("XDG_RUNTIME_DIR", previous);
}

// The running instance answers a later launch at once, even while its main thread is busy (as it is
// while a compositor busy at login keeps the launch waiting); what was asked is done once it is free.
TEST(SingleInstanceTest, ALaterLaunchIsAnsweredWhileTheMainThreadIsBusy)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SingleInstance running(folder.path());
    ASSERT_TRUE(running.acquire());
    QStringList handled;
    // The first callback does the work on the main thread. The second picks the arguments to
    // refuse and has to run off it, since the answer below comes while this thread is blocked, so
    // it must not touch main-thread state.
    ASSERT_TRUE(running.listen([&](const QStringList& arguments) { handled = arguments; },
        [](const QStringList& arguments) {
            QStringList refused = arguments;
            refused.removeAll("--settings");
            return refused;
        }));
    SingleInstance later(folder.path());
    EXPECT_FALSE(later.acquire());
    // This thread runs no events until the later launch has its answer.
    auto answer = std::async(std::launch::async, [&] { return later.handOff({"--settings", "--unknown"}); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(answer.get(), QStringList{"--unknown"});
    EXPECT_TRUE(handled.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !handled.isEmpty(); }));
    EXPECT_EQ(handled, (QStringList{"--settings", "--unknown"}));
}
