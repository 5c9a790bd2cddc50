#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "App/PlatformServices.h"
#include "Paste/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/WaylandReturnFocus.h"
#include "Platform/X11WindowFocus.h"
#include "Platform/XcbSession.h"
#include "Store/ClipStore.h"
#include "Support/WlClipboard.h"
#include "Support/Xclip.h"

// Pasting on a Wayland desktop (headless sway): the item goes on the clipboard through data control, the
// panel (an X11 window on XWayland) goes, the compositor gives the keyboard back to the Wayland-native
// window that had it, and Ctrl+V is typed there through the compositor's virtual keyboard.
namespace {

using Outcome = Paster::Outcome;

// A foot terminal, mapped and focused, that pastes on Ctrl+V (foot's own default is Ctrl+Shift+V) as most
// programs do, and writes what arrives in it to `file` as it comes, a character at a time.
class Terminal {
public:
    Terminal(const QString& folder, const QString& file)
    {
        const QString config = folder + "/foot.ini";
        QFile ini(config);
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[key-bindings]\nclipboard-paste=Control+v\n") < 0)
            return;
        ini.close();
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start("foot", {"--config", config, "--app-id", appId, "sh", "-c", "stty -icanon && exec cat > \"$0\"", file});
        focused_ = process_.waitForStarted() && waitUntil([] { return WlClipboard::focusedApplication() == appId; }, 20000);
    }
    ~Terminal()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool isFocused() const { return focused_; }

    static constexpr const char* appId = "tavrix.test.paste";

private:
    QProcess process_;
    bool focused_ = false;
};

class PasterWaylandTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<ClipStore> store = std::make_shared<ClipStore>(LibraryPaths{folder.path() + "/library"});
    // Made before any window: the keyboard it brings is on the seat when the terminal starts.
    Paster::Services services = PlatformServices::pasterServices();
    QWidget panel; // stands in for Tavrix's panel, which has the keyboard when an item is chosen

    ClipItem storedItem(const QString& text)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.text = text;
        item.createdAt = item.updatedAt = 1700000000;
        store->insert(item);
        return item;
    }

    bool showPanel()
    {
        panel.setWindowTitle("Tavrix panel");
        panel.resize(400, 200);
        panel.show();
        panel.activateWindow();
        return waitUntil([&] { return panel.isActiveWindow(); }, 20000);
    }

    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

// With the compositor's window list (sway's), and without one (KWin gives none to Tavrix): then the paste
// goes to the window the compositor gives the keyboard back to.
TEST_F(PasterWaylandTest, APasteLandsInTheWaylandWindowThatHadTheKeyboardWhichTypesOnAfterwards)
{
    EXPECT_EQ(services.accessibility->access(), Accessibility::Access::waylandKeyboard);
    const struct {
        const char* label;
        std::function<std::shared_ptr<WindowFocus>()> focus;
    } cases[] = {
        {"the window list", [] { return std::shared_ptr<WindowFocus>(PlatformServices::windowFocus()); }},
        {"no window list", [] {
             return std::make_shared<WaylandReturnFocus>(std::make_unique<X11WindowFocus>(XcbSession::connection()));
         }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString typed = folder.path() + QStringLiteral("/typed-%1").arg(++round);
        Terminal terminal(folder.path(), typed);
        ASSERT_TRUE(terminal.isFocused());
        Paster::Services those = services;
        those.focus = c.focus();
        Paster paster{ItemActions(store, PlatformServices::opener()), those};
        // Chosen as the panel does when it is summoned, though X11 sees no Wayland-native window.
        const std::optional<WindowFocus::WindowId> target = those.focus->frontmostWindow();
        ASSERT_TRUE(target.has_value());
        ASSERT_TRUE(showPanel()) << WlClipboard::focusedApplication().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !those.focus->hasFocus(*target); })); // as it is seen to have gone

        std::optional<Outcome> outcome;
        const ClipItem item = storedItem("pasted through the compositor");
        paster.paste(item, *target, false, [&](Outcome o) { outcome = o; }, [&] { panel.hide(); });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(outcome, Outcome::pasted);
        EXPECT_EQ(WlClipboard::focusedApplication(), Terminal::appId);
        EXPECT_TRUE(waitUntil([&] { return contents(typed) == "pasted through the compositor"; }, 20000))
            << contents(typed).constData();

        // The terminal's own keyboard (here another client's, with a full keymap of its own) types on as
        // before: the two-key keymap Tavrix typed with is not left behind.
        QProcess keyboard;
        keyboard.start("wtype", {" and typed after"});
        ASSERT_TRUE(keyboard.waitForFinished(20000));
        EXPECT_EQ(keyboard.exitCode(), 0) << keyboard.readAllStandardError().toStdString();
        EXPECT_TRUE(waitUntil([&] { return contents(typed).endsWith("after"); }, 20000));
        EXPECT_EQ(contents(typed), "pasted through the compositor and typed after");
    }
}
