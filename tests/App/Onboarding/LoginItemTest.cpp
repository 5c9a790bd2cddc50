#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "App/Onboarding/LoginItem.h"
#include "Platform/DesktopEntryLoader.h"
#include "Platform/DesktopExec.h"
#include "Support/LogCapture.h"
#include "Support/QtPrinters.h"

namespace {

using State = LoginItem::State;

// Empty user and system autostart folders, emptied again afterwards. They are this process's own
// ($XDG_CONFIG_HOME and the first of $XDG_CONFIG_DIRS, made by the test runner): GLib reads those
// variables once per process, so a test that pointed them elsewhere would leave its folders in force
// for every later one.
class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        removeAutostartFolders();
        QDir().mkpath(QFileInfo(systemEntry()).path());
    }
    void TearDown() override { removeAutostartFolders(); }

    static QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    static QString systemConfig() { return qEnvironmentVariable("XDG_CONFIG_DIRS").section(u':', 0, 0); }
    static QString userEntry() { return configHome() + "/autostart/app.tavrix.Tavrix.desktop"; }
    static QString systemEntry() { return systemConfig() + "/autostart/app.tavrix.Tavrix.desktop"; }
    static void removeAutostartFolders()
    {
        for (const QString& folder : {configHome() + "/autostart", systemConfig() + "/autostart"}) {
            // A test may leave a file where the folder belongs.
            QFile::remove(folder);
            QDir(folder).removeRecursively();
        }
    }

    static void write(const QString& path, const QByteArray& body)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QByteArray entryStarting(const QString& program, const QByteArray& extra = {})
    {
        return "[Desktop Entry]\nType=Application\nName=Tavrix\nExec=" + DesktopExec::encode({program}).toUtf8()
            + "\n" + extra;
    }
    static QByteArray ours(const QByteArray& extra = {})
    {
        return entryStarting(QCoreApplication::applicationFilePath(), extra);
    }

    QTemporaryDir root; // programs and folders the entries name
};

} // namespace

TEST_F(LoginItemTest, StatesAreEqualOnlyWithTheSameCaseAndMessage)
{
    EXPECT_EQ(State::on(), State::on());
    EXPECT_NE(State::on(), State::off());
    EXPECT_EQ(State::unavailable("a"), State::unavailable("a"));
    EXPECT_NE(State::unavailable("a"), State::unavailable("b"));
    EXPECT_NE(State::needsApproval(), State::on());
}

TEST_F(LoginItemTest, StatusReadsTheEffectiveEntry)
{
    const QString self = QCoreApplication::applicationFilePath();
    const struct { const char* name; QString path; QByteArray body; State expected; } cases[] = {
        {"ours", userEntry(), ours(), State::on()},
        {"ours, enabled explicitly", userEntry(), ours("X-GNOME-Autostart-enabled=true\n"), State::on()},
        {"hidden", userEntry(), ours("Hidden=true\n"), State::off()},
        {"disabled in GNOME", userEntry(), ours("X-GNOME-Autostart-enabled=false\n"), State::off()},
        {"program missing", userEntry(), entryStarting(root.path() + "/gone/tavrix"), State::off()},
        {"foreign program", userEntry(), entryStarting("/bin/sh"), State::off()},
        {"not an application", userEntry(), ours().replace("Type=Application", "Type=Link"), State::off()},
        {"no desktop group", userEntry(), "Exec=" + self.toUtf8() + "\n", State::off()},
        {"broken quoting", userEntry(), "[Desktop Entry]\nType=Application\nExec=\"" + self.toUtf8() + "\n", State::off()},
        {"binary garbage", userEntry(), QByteArray("\0\xff\xfe[Desktop", 12), State::off()},
        {"system entry", systemEntry(), ours(), State::on()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(userEntry());
        QFile::remove(systemEntry());
        write(c.path, c.body);
        EXPECT_EQ(LoginItem::status(), c.expected);
    }
}

TEST_F(LoginItemTest, AUserEntryOverridesTheSystemOne)
{
    write(systemEntry(), ours());
    write(userEntry(), ours("Hidden=true\n"));
    EXPECT_EQ(LoginItem::status(), State::off());
}

TEST_F(LoginItemTest, TurningOnWritesAnEntryThatStartsThisProgram)
{
    const std::function<void()> starts[] = {
        [] {},                                                     // absent
        [&] { write(userEntry(), entryStarting("/bin/sh")); },     // foreign
        [&] { write(userEntry(), "[Desktop Entry\n\x01garbage"); }, // broken
        [&] { write(userEntry(), ours("Hidden=true\n")); },        // ours, hidden
    };
    for (size_t i = 0; i < std::size(starts); ++i) {
        SCOPED_TRACE(i);
        QFile::remove(userEntry());
        starts[i]();
        EXPECT_EQ(LoginItem::set(true), State::on());
        EXPECT_EQ(read(userEntry()), ours("X-GNOME-Autostart-enabled=true\n"));
        EXPECT_EQ(LoginItem::status(), State::on());
    }
}

TEST_F(LoginItemTest, TurningOnWhenAlreadyOnWritesNothing)
{
    write(userEntry(), ours("X-Mine=kept\n"));
    ASSERT_EQ(LoginItem::status(), State::on());
    EXPECT_EQ(LoginItem::set(true), State::on());
    EXPECT_EQ(read(userEntry()), ours("X-Mine=kept\n"));
}

TEST_F(LoginItemTest, TurningOffRemovesOurEntryOrHidesTheSystemOne)
{
    EXPECT_EQ(LoginItem::set(false), State::off()); // nothing to remove is success
    EXPECT_FALSE(QFileInfo::exists(userEntry()));

    ASSERT_EQ(LoginItem::set(true), State::on());
    EXPECT_EQ(LoginItem::set(false), State::off());
    EXPECT_FALSE(QFileInfo::exists(userEntry()));

    write(systemEntry(), ours());
    EXPECT_EQ(LoginItem::set(false), State::off());
    EXPECT_TRUE(read(userEntry()).contains("\nHidden=true\n"));
    EXPECT_EQ(LoginItem::set(true), State::on()); // and on again over the hidden entry
}

TEST_F(LoginItemTest, AFolderThatCannotBeWrittenIsReportedWithItsMessage)
{
    // A file where the autostart folder belongs (chmod would not stop a test run as root).
    write(configHome() + "/autostart", "not a folder");
    LogCapture log("app.tavrix.ui");
    const State state = LoginItem::set(true);
    EXPECT_EQ(state.kind(), State::Kind::Unavailable);
    EXPECT_FALSE(state.message().isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), "login item register failed: " + state.message());
    EXPECT_EQ(LoginItem::status(), State::off());
}

TEST_F(LoginItemTest, AnEntryThatCannotBeRemovedIsReportedWithItsMessage)
{
    QDir().mkpath(userEntry()); // a folder in the entry's place
    LogCapture log("app.tavrix.ui");
    const State state = LoginItem::set(false);
    EXPECT_EQ(state.kind(), State::Kind::Unavailable);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith("login item unregister failed: "));
    EXPECT_TRUE(QFileInfo(userEntry()).isDir());
}

// A "%" in the program's path is written as "%%", as it should be, but GLib refuses to load such an
// entry: the desktop would start nothing while the switch said on.
TEST_F(LoginItemTest, AnEntryTheDesktopCannotLoadIsUnavailableWithAMessage)
{
    const QString folder = root.path() + "/with%percent";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), program));
    LogCapture log("app.tavrix.ui");
    const State state = LoginItem::set(true, program);
    EXPECT_EQ(state.kind(), State::Kind::Unavailable);
    EXPECT_TRUE(state.message().contains(userEntry())) << state.message().toStdString();
    EXPECT_TRUE(read(userEntry()).contains("with%%percent")) << read(userEntry()).toStdString();
    EXPECT_FALSE(DesktopEntryLoader::loads(userEntry())); // the desktop's own parser
    EXPECT_EQ(LoginItem::status(), State::off());
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().first().startsWith("login item register failed: "));

    // The same program at a plain path loads, and is on.
    EXPECT_EQ(LoginItem::set(true), State::on());
    EXPECT_TRUE(DesktopEntryLoader::loads(userEntry()));
}
