#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "App/PlatformServices.h"
#include "Paste/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/Wayland/KWinActiveWindow.h"
#include "Store/ClipStore.h"
#include "Support/InstalledDesktopEntry.h"
#include "Support/Xclip.h"

// Pasting on KWin, which names no window to Tavrix: the panel (an X11 window on XWayland) goes, KWin gives
// the keyboard back to the Wayland-native window that had it, and the paste key is typed there through
// KWin's fake input. Which key that window gets, KWin's scripting tells.
namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Konsole pastes on Ctrl+Shift+V; Ctrl+V would hand the program inside a ^V (0x16), which it did while
// nothing named the window.
TEST(PasterKWinTest, AKonsolePasteGetsTheItem)
{
    // KWin lets a program type only when a desktop entry that asks for its fake input names it: this
    // test program here, installed before its first connection to KWin.
    const InstalledDesktopEntry entry(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(entry.isValid());
    QTemporaryDir folder;
    auto store = std::make_shared<ClipStore>(LibraryPaths{folder.path() + "/library"});
    Paster::Services services = PlatformServices::pasterServices();
    ASSERT_TRUE(waitUntil([&] { return services.accessibility->access() == Accessibility::Access::waylandKeyboard; }, 60000))
        << int(services.accessibility->access());
    const std::shared_ptr<KWinActiveWindow> kwin = KWinActiveWindow::shared();
    ASSERT_TRUE(kwin);

    const QString typed = folder.path() + "/typed";
    QProcess konsole;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "wayland");
    konsole.setProcessEnvironment(environment);
    konsole.setStandardOutputFile(QProcess::nullDevice());
    konsole.setStandardErrorFile(QProcess::nullDevice());
    konsole.start("konsole", {"-e", "sh", "-c", "stty raw -echo && exec cat > \"$0\"", typed});
    ASSERT_TRUE(konsole.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return kwin->active() && kwin->active()->desktopFileName == "org.kde.konsole"; }, 60000))
        << kwin->status().problem.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(typed); }, 30000)); // raw from here on

    ClipItem item;
    item.id = ClipItem::makeID();
    item.text = "pasted into Konsole";
    item.createdAt = item.updatedAt = 1700000000;
    store->insert(item);
    Paster paster(ItemActions(store, PlatformServices::opener()), services);
    // Chosen as the panel does when it is summoned, though X11 sees no Wayland-native window.
    const std::optional<WindowFocus::WindowId> target = services.focus->frontmostWindow();
    ASSERT_TRUE(target);
    QWidget panel; // stands in for Tavrix's panel, which has the keyboard when an item is chosen
    panel.setWindowTitle("Tavrix panel");
    panel.resize(400, 200);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return panel.isActiveWindow(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !services.focus->hasFocus(*target); }));
    std::optional<Paster::Outcome> outcome;
    paster.paste(item, *target, false, [&](Paster::Outcome o) { outcome = o; }, [&] { panel.hide(); });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    EXPECT_EQ(outcome, Paster::Outcome::pasted);
    const QByteArray text = item.text->toUtf8();
    EXPECT_TRUE(waitUntil([&] { return contents(typed).size() >= text.size(); }, 30000)) << contents(typed).toHex().constData();
    EXPECT_EQ(contents(typed), text) << contents(typed).toHex().constData();
    konsole.kill();
    konsole.waitForFinished(5000);
}
