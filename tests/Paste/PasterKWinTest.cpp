#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <iostream>

#include "App/PlatformServices.h"
#include "Paste/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/Pasteboard.h"
#include "Platform/Wayland/KWinActiveWindow.h"
#include "Store/ClipStore.h"
#include "Support/CpuLoad.h"
#include "Support/InstalledDesktopEntry.h"
#include "Support/Mousepad.h"
#include "Support/WlClipboard.h"
#include "Support/Xclip.h"

// Pasting on KWin, which names no window to Tavrix: the panel (an X11 window on XWayland) goes, KWin gives
// the keyboard back to the Wayland-native window that had it, and the paste key is typed there through
// KWin's fake input. Which key that window gets, KWin's scripting tells.
namespace {

using Outcome = Paster::Outcome;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class PasterKWinTest : public ::testing::Test {
protected:
    // KWin lets a program type only when a desktop entry that asks for its fake input names it: this
    // test program here, installed before its first connection to KWin.
    const InstalledDesktopEntry entry{QCoreApplication::applicationFilePath()};
    QTemporaryDir folder;
    std::shared_ptr<ClipStore> store = std::make_shared<ClipStore>(LibraryPaths{folder.path() + "/library"});
    Paster::Services services = PlatformServices::pasterServices();
    std::shared_ptr<KWinActiveWindow> kwin = KWinActiveWindow::shared();
    QWidget panel; // stands in for Tavrix's panel, which has the keyboard when an item is chosen

    void SetUp() override
    {
        ASSERT_TRUE(entry.isValid());
        ASSERT_TRUE(waitUntil([&] { return services.accessibility->access() == Accessibility::Access::waylandKeyboard; }, 60000))
            << int(services.accessibility->access());
        ASSERT_TRUE(kwin);
    }

    // Waits until KWin names a window of the desktop entry `desktopFileName` active (of process `pid`
    // when given: not one that just went).
    bool isActive(const QString& desktopFileName, qint64 pid = 0)
    {
        return waitUntil([&] {
            const std::optional<KWinActiveWindow::Window> active = kwin->active();
            return active && active->desktopFileName == desktopFileName && (!pid || active->pid == pid);
        }, 60000);
    }

    // The clipboard's change count right after the last paste wrote the item: the earlier clipboard's
    // return moves it on, perhaps before the paste's outcome is seen here.
    qint64 written = 0;

    // Pastes `text` from the panel into the window in front; the outcome, none when the paste did not get
    // that far; `written` runs once the item is on the clipboard. The paster lives on until the next
    // paste, to put the earlier clipboard back.
    std::optional<Outcome> pasteInto(const QString& text, const std::function<void()>& written = {})
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.text = text;
        item.createdAt = item.updatedAt = 1700000000;
        store->insert(item);
        paster_ = std::make_unique<Paster>(ItemActions(store, PlatformServices::opener()), services);
        // Chosen as the panel does when it is summoned, though X11 sees no Wayland-native window.
        const std::optional<WindowFocus::WindowId> target = services.focus->frontmostWindow();
        if (!target)
            return std::nullopt;
        panel.setWindowTitle("Tavrix panel");
        panel.resize(400, 200);
        panel.show();
        panel.activateWindow();
        if (!waitUntil([&] { return panel.isActiveWindow(); }, 30000) || !waitUntil([&] { return !services.focus->hasFocus(*target); }, 30000))
            return std::nullopt;
        std::optional<Outcome> outcome;
        paster_->paste(item, *target, false, [&](Outcome o) { outcome = o; }, [&] {
            this->written = services.pasteboard->changeCount();
            if (written)
                written();
            panel.hide();
        });
        waitUntil([&] { return outcome.has_value(); }, 30000);
        return outcome;
    }

private:
    std::unique_ptr<Paster> paster_;
};

// Konsole pastes on Ctrl+Shift+V; Ctrl+V would hand the program inside a ^V (0x16), which it did while
// nothing named the window.
TEST_F(PasterKWinTest, AKonsolePasteGetsTheItem)
{
    const QString typed = folder.path() + "/typed";
    QProcess konsole;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "wayland");
    konsole.setProcessEnvironment(environment);
    konsole.setStandardOutputFile(QProcess::nullDevice());
    konsole.setStandardErrorFile(QProcess::nullDevice());
    konsole.start("konsole", {"-e", "sh", "-c", "stty raw -echo && exec cat > \"$0\"", typed});
    ASSERT_TRUE(konsole.waitForStarted());
    ASSERT_TRUE(isActive("org.kde.konsole")) << kwin->status().problem.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(typed); }, 30000)); // raw from here on

    const QByteArray text = "pasted into Konsole";
    EXPECT_EQ(pasteInto(QString::fromUtf8(text)), Outcome::pasted);
    EXPECT_TRUE(waitUntil([&] { return contents(typed).size() >= text.size(); }, 30000)) << contents(typed).toHex().constData();
    EXPECT_EQ(contents(typed), text) << contents(typed).toHex().constData();
    konsole.kill();
    konsole.waitForFinished(5000);
}

// Mousepad (GTK 3), a Wayland-native window, gets the item on every paste and never the earlier
// clipboard, with a clipboard watcher reading each new selection too or without; the earlier clipboard
// comes back after each paste. Also when another reader lets go of the item only after the keystroke and
// Mousepad asks later still (as on a busy machine): the earlier clipboard came back at the first read
// after the keystroke, whoever's, and Mousepad then pasted it.
TEST_F(PasterKWinTest, AMousepadOnWaylandGetsTheItemEveryTime)
{
    // While this file is missing the watcher's read holds on to the clipboard's pipe (for 30 s at most, so
    // that none outlives the test).
    const QString gate = folder.path() + "/watcher-reads";
    const struct {
        const char* label;
        std::optional<QString> watcher; // the watcher's command for each selection; none runs without
        bool late; // the watcher lets go only after the keystroke, Mousepad is stopped until after that
        Mousepad::Display display = Mousepad::Display::wayland;
    } cases[] = {
        {"without a clipboard watcher", std::nullopt, false},
        {"with a clipboard watcher", QStringLiteral("cat"), false},
        {"with a watcher that lets go after the keystroke and a Mousepad that asks later",
            QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; exec cat").arg(gate), true},
        {"on XWayland, with a clipboard watcher", QStringLiteral("cat"), false, Mousepad::Display::x11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QFile(gate).open(QIODevice::WriteOnly);
        std::optional<WlClipboard::Watcher> watcher;
        if (c.watcher) {
            watcher.emplace(*c.watcher);
            ASSERT_TRUE(watcher->isRunning());
        }
        Mousepad mousepad(c.display);
        ASSERT_TRUE(mousepad.isRunning());
        // KWin names the XWayland window by the desktop entry its class matches.
        const QString desktopFile = c.display == Mousepad::Display::x11 ? "org.xfce.mousepad" : "mousepad";
        ASSERT_TRUE(isActive(desktopFile, mousepad.processId()))
            << (kwin->active() ? kwin->active()->desktopFileName.toStdString() : "none");
        constexpr int rounds = 5;
        QByteArray all;
        int landed = 0;
        for (int round = 0; round < rounds; ++round) {
            const QByteArray earlier = "earlier " + QByteArray::number(round);
            ASSERT_TRUE(WlClipboard::copy(earlier));
            const QByteArray item = "item " + QByteArray::number(round) + ";";
            const auto pid = pid_t(mousepad.processId());
            if (c.late)
                QFile::remove(gate);
            const std::optional<Outcome> outcome = pasteInto(QString::fromUtf8(item), [&] {
                if (c.late)
                    ::kill(pid, SIGSTOP); // it takes the keyboard all the same, and the keys wait for it
            });
            if (c.late) { // the keys are typed: the watcher lets go, Mousepad goes on a while later
                QFile(gate).open(QIODevice::WriteOnly);
                QTest::qWait(1500);
                ::kill(pid, SIGCONT);
            }
            ASSERT_EQ(outcome, Outcome::pasted) << "round " << round;
            // The paste arrives whole; saved until the file holds more than before.
            QByteArray text;
            waitUntil([&] { return (text = mousepad.save()).size() > all.size(); }, 30000);
            const QByteArray added = text.mid(all.size());
            all = text;
            std::cout << c.label << ", round " << round << ": got \"" << added.constData() << "\"" << std::endl;
            EXPECT_EQ(added, item) << "round " << round;
            EXPECT_FALSE(added.contains("earlier")) << "the earlier clipboard was pasted in round " << round;
            landed += added == item;
            // Back once the paste is over, for the next round to copy over.
            EXPECT_TRUE(waitUntil([&] { return services.pasteboard->changeCount() != written; }, 30000)) << "round " << round;
            // The count moves when Tavrix writes; the compositor has the selection a moment later.
            EXPECT_TRUE(waitUntil([&] { return WlClipboard::paste() == earlier; }, 10000)) << "round " << round;
        }
        // Nothing came after the last paste either (the earlier clipboard pasted late, say).
        EXPECT_EQ(mousepad.save(), all);
        std::cout << c.label << ": " << landed << " of " << rounds << " landed, /proc/loadavg "
                  << CpuLoad::loadAverage().toStdString() << std::endl;
    }
}
