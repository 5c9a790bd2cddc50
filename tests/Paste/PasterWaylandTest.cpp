#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <iostream>
#include <thread>

#include "App/PlatformServices.h"
#include "Paste/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/Pasteboard.h"
#include "Platform/Wayland/WaylandReturnFocus.h"
#include "Platform/X11/X11WindowFocus.h"
#include "Platform/X11/XcbSession.h"
#include "Store/ClipStore.h"
#include "Support/CpuLoad.h"
#include "Support/FirefoxPage.h"
#include "Support/HelperProcess.h"
#include "Support/Mousepad.h"
#include "Support/WlClipboard.h"
#include "Support/Xclip.h"

// Pasting on a Wayland desktop (headless sway): the item goes on the clipboard through data control, the
// panel (an X11 window on XWayland) goes, the compositor gives the keyboard back to the Wayland-native
// window that had it, and Ctrl+V is typed there through the compositor's virtual keyboard.
namespace {

using Outcome = Paster::Outcome;

// A foot terminal, mapped and focused, that writes every byte that arrives in it to `file` as it comes (in
// raw mode: a ^V would arrive as the byte 0x16). With its own paste key (Ctrl+Shift+V) and app id, or
// with Ctrl+V and an app id no program has.
class Terminal {
public:
    Terminal(const QString& folder, const QString& file, bool ownKeys)
        : appId_(ownKeys ? QStringLiteral("foot") : QStringLiteral("tavrix.test.paste"))
    {
        const QString config = folder + "/foot.ini";
        QFile ini(config);
        if (!ini.open(QIODevice::WriteOnly) || ini.write(ownKeys ? "" : "[key-bindings]\nclipboard-paste=Control+v\n") < 0)
            return;
        ini.close();
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start("foot", {"--config", config, "--app-id", appId_, "sh", "-c", "stty raw -echo && exec cat > \"$0\"", file});
        focused_ = process_.waitForStarted() && waitUntil([&] { return WlClipboard::focusedApplication() == appId_; }, 20000)
            && waitUntil([&] { return QFile::exists(file); }); // raw from here on
    }
    ~Terminal()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool isFocused() const { return focused_; }
    const QString& appId() const { return appId_; }

private:
    QString appId_;
    QProcess process_;
    bool focused_ = false;
};

// A GTK 3 or 4 text field as a Wayland client, mapped and focused, which reports its text.
class TextField : public HelperProcess {
public:
    TextField(const char* version, const QString& appId) : HelperProcess(starting(), {version, appId})
    {
        focused_ = waitUntil([&] { return WlClipboard::focusedApplication() == appId; }, 20000);
    }
    bool isFocused() const { return focused_; }

private:
    // Whatever the session offers, GTK is to be a Wayland client here.
    static QString starting()
    {
        qputenv("GDK_BACKEND", "wayland");
        return QStringLiteral(GTK_ENTRY_PROGRAM);
    }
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

    // Pastes `text` from the panel into the window in front, as `focus` tells and brings it back; the
    // outcome, none when the paste did not get that far. The paster lives on until the next paste, to put
    // the earlier clipboard back.
    std::optional<Outcome> pasteInto(std::shared_ptr<WindowFocus> focus, const QByteArray& text)
    {
        Paster::Services those = services;
        those.focus = focus;
        paster_ = std::make_unique<Paster>(ItemActions(store, PlatformServices::opener()), those);
        Paster& paster = *paster_;
        // Chosen as the panel does when it is summoned, though X11 sees no Wayland-native window.
        const std::optional<WindowFocus::WindowId> target = focus->frontmostWindow();
        if (!target || !showPanel() || !waitUntil([&] { return !focus->hasFocus(*target); })) // seen to have gone
            return std::nullopt;
        std::optional<Outcome> outcome;
        paster.paste(storedItem(QString::fromUtf8(text)), *target, false, [&](Outcome o) { outcome = o; },
            [&] { panel.hide(); });
        waitUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    // What a field held back got once it went on: the item, never the earlier clipboard, which comes
    // back afterwards.
    void expectTheItemThenTheEarlierBack(TextField& field, const QByteArray& item, const QByteArray& earlier, qint64 written, int round)
    {
        const std::optional<QString> text = field.nextText(30000);
        std::cout << "round " << round << ": got \"" << (text ? text->toStdString() : "(nothing)") << "\", /proc/loadavg "
                  << CpuLoad::loadAverage().toStdString() << std::endl;
        ASSERT_TRUE(text.has_value());
        EXPECT_FALSE(text->contains("earlier")) << "the earlier clipboard was pasted";
        EXPECT_TRUE(text->endsWith(QString(item))) << text->toStdString();
        EXPECT_TRUE(waitUntil([&] { return services.pasteboard->changeCount() != written; }, 30000));
        // The count moves when Tavrix writes; the compositor has the selection a moment later.
        EXPECT_TRUE(waitUntil([&] { return WlClipboard::paste() == earlier; }, 10000));
    }

private:
    std::unique_ptr<Paster> paster_;
};

// A window to paste into, focused, and what was added to its text since the last look.
class PasteWindow {
public:
    virtual ~PasteWindow() = default;
    virtual bool isFocused() const = 0;
    // Why the window is not there to paste into, where it can say.
    virtual std::string problem() const { return {}; }
    // What the next paste added, waiting up to `ms` for it; empty when nothing came.
    virtual QByteArray added(int ms) = 0;

protected:
    // The part of the window's whole text `now` that came since the last look.
    QByteArray addedSinceLastLook(const QByteArray& now)
    {
        const QByteArray added = now.mid(text_.size());
        text_ = now;
        return added;
    }

private:
    QByteArray text_;
};

// Stops a process the moment Tavrix is asked for its own contents (a read begins), as a loaded machine
// may stall the reader then; `resume` lets it go on.
class StopOnRead {
public:
    StopOnRead(const Pasteboard& pasteboard, qint64 pid) : thread_([this, &pasteboard, pid, before = pasteboard.readsBegun()] {
        while (!done_ && pasteboard.readsBegun() == before)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!done_)
            stopped_ = ::kill(pid_t(pid), SIGSTOP) == 0;
    }), pid_(pid)
    {
    }
    ~StopOnRead() { resume(); }
    bool hasStopped() const { return stopped_; }
    void resume()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        if (stopped_)
            ::kill(pid_t(pid_), SIGCONT);
    }

private:
    std::atomic<bool> done_{false};
    std::atomic<bool> stopped_{false};
    std::thread thread_;
    qint64 pid_;
};

class GtkFieldWindow : public PasteWindow {
public:
    GtkFieldWindow() : field_("3", QStringLiteral("tavrix.test.gtk3")) {}
    bool isFocused() const override { return field_.isFocused(); }
    QByteArray added(int ms) override
    {
        const std::optional<QString> text = field_.nextText(ms);
        return text ? addedSinceLastLook(text->toUtf8()) : QByteArray();
    }

private:
    TextField field_;
};

// A terminal running `cat` in raw mode into a file: what the terminal was handed, byte for byte. `options`
// end with the one that runs the rest of the command line; `name` is how sway names the window (the
// class, on XWayland).
class TerminalWindow : public PasteWindow {
public:
    TerminalWindow(const QString& program, const QStringList& options, const QProcessEnvironment& environment,
        const QString& name)
        : typed_(folder_.path() + QStringLiteral("/typed"))
    {
        terminal_.setProcessEnvironment(environment);
        terminal_.setStandardOutputFile(QProcess::nullDevice());
        terminal_.setStandardErrorFile(QProcess::nullDevice());
        terminal_.start(program, options + QStringList{"sh", "-c", "stty raw -echo && exec cat > \"$0\"", typed_});
        focused_ = terminal_.waitForStarted() && waitUntil([&] { return WlClipboard::focusedApplication() == name; }, 20000)
            && waitUntil([&] { return QFile::exists(typed_); }, 20000); // raw from here on
    }
    // xfce4-terminal, on GTK's VTE widget, on the GDK backend given.
    static std::unique_ptr<TerminalWindow> vte(const QString& backend)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("GDK_BACKEND", backend);
        environment.insert("NO_AT_BRIDGE", "1");
        return std::make_unique<TerminalWindow>("xfce4-terminal", QStringList{"--disable-server", "-x"}, environment,
            backend == QLatin1String("x11") ? QStringLiteral("Xfce4-terminal") : QStringLiteral("xfce4-terminal"));
    }
    // Konsole (Qt 5) on XWayland.
    static std::unique_ptr<TerminalWindow> konsoleOnXWayland()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return std::make_unique<TerminalWindow>("konsole", QStringList{"--nofork", "-e"}, environment, QStringLiteral("konsole"));
    }
    ~TerminalWindow() override
    {
        terminal_.kill();
        terminal_.waitForFinished(5000);
    }
    bool isFocused() const override { return focused_; }
    QByteArray added(int ms) override
    {
        QByteArray now;
        waitUntil([&] {
            QFile file(typed_);
            now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return now.size() > lookedAt_ && now.endsWith(';');
        }, ms);
        lookedAt_ = now.size();
        return addedSinceLastLook(now);
    }

private:
    QTemporaryDir folder_;
    QString typed_;
    QProcess terminal_;
    bool focused_ = false;
    qsizetype lookedAt_ = 0;
};

// Mousepad as an X11 client on XWayland: the compositor's bridge reads the clipboard for it.
class XWaylandMousepadWindow : public PasteWindow {
public:
    bool isFocused() const override { return mousepad_.window() != 0; }
    QByteArray added(int ms) override
    {
        if (!waitUntil([&] { return mousepad_.isModified(); }, ms))
            return {};
        return addedSinceLastLook(mousepad_.save());
    }

private:
    Mousepad mousepad_;
};

// A textarea on a page in Firefox on Wayland, which reports its text to the test's server.
class FirefoxWindow : public PasteWindow {
public:
    bool isFocused() const override { return page_.problem().isEmpty(); }
    std::string problem() const override { return page_.problem().toStdString(); }
    QByteArray added(int ms) override
    {
        const std::optional<QByteArray> text = page_.nextText(ms);
        return text ? addedSinceLastLook(*text) : QByteArray();
    }

private:
    FirefoxPage page_;
};

std::shared_ptr<WindowFocus> windowList()
{
    return std::shared_ptr<WindowFocus>(PlatformServices::windowFocus());
}

// Without the compositor's window list (KWin gives none to Tavrix) the paste goes to the window the
// compositor gives the keyboard back to, which nothing names: it gets Ctrl+V.
std::shared_ptr<WindowFocus> returnFocus()
{
    return std::make_shared<WaylandReturnFocus>(std::make_unique<X11WindowFocus>(XcbSession::connection()));
}

} // namespace

// A terminal gets its own paste key, never Ctrl+V (which foot hands the program inside as ^V).
TEST_F(PasterWaylandTest, APasteLandsInTheWaylandWindowThatHadTheKeyboardWhichTypesOnAfterwards)
{
    EXPECT_EQ(services.accessibility->access(), Accessibility::Access::waylandKeyboard);
    const struct {
        const char* label;
        std::function<std::shared_ptr<WindowFocus>()> focus;
        bool ownKeys;
    } cases[] = {
        {"foot, from the window list", windowList, true},
        {"a terminal nothing names, without the window list", returnFocus, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString typed = folder.path() + QStringLiteral("/typed-%1").arg(++round);
        Terminal terminal(folder.path(), typed, c.ownKeys);
        ASSERT_TRUE(terminal.isFocused());
        const QByteArray text = "pasted through the compositor";
        ASSERT_EQ(pasteInto(c.focus(), text), Outcome::pasted);
        EXPECT_EQ(WlClipboard::focusedApplication(), terminal.appId());
        EXPECT_TRUE(waitUntil([&] { return contents(typed).size() >= text.size(); }, 20000)) << contents(typed).constData();
        EXPECT_EQ(contents(typed), text);

        // The terminal's own keyboard (here another client's, with a full keymap of its own) types on as
        // before: the small keymap Tavrix typed with is not left behind.
        QProcess keyboard;
        keyboard.start("wtype", {" and typed after"});
        ASSERT_TRUE(keyboard.waitForFinished(20000));
        EXPECT_EQ(keyboard.exitCode(), 0) << keyboard.readAllStandardError().toStdString();
        EXPECT_TRUE(waitUntil([&] { return contents(typed).endsWith("after"); }, 20000));
        EXPECT_EQ(contents(typed), text + " and typed after");
    }
}

// GTK's text fields take the keys Tavrix types as they take a real keyboard's.
TEST_F(PasterWaylandTest, APasteLandsInAGtkTextField)
{
    for (const char* version : {"3", "4"}) {
        SCOPED_TRACE(version);
        TextField field(version, QStringLiteral("tavrix.test.gtk%1").arg(version));
        ASSERT_TRUE(field.isFocused());
        const QByteArray text = QByteArray("pasted into GTK ") + version;
        ASSERT_EQ(pasteInto(windowList(), text), Outcome::pasted);
        EXPECT_EQ(field.nextText(20000), QString(text));
    }
}

// Terminals on GTK's VTE widget paste on Ctrl+Shift+V only when the V key gives V with Shift held; with
// a one-level V they typed ^V (0x16) into the program inside.
TEST_F(PasterWaylandTest, AVteTerminalPastesWithCtrlShiftV)
{
    const QString typed = folder.path() + QStringLiteral("/typed");
    QProcess terminal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("GDK_BACKEND", "wayland");
    environment.insert("NO_AT_BRIDGE", "1");
    terminal.setProcessEnvironment(environment);
    terminal.setStandardOutputFile(QProcess::nullDevice());
    terminal.setStandardErrorFile(QProcess::nullDevice());
    terminal.start("xfce4-terminal", {"--disable-server", "-x", "sh", "-c", "stty raw -echo && exec cat > \"$0\"", typed});
    ASSERT_TRUE(terminal.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return WlClipboard::focusedApplication() == "xfce4-terminal"; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(typed); }, 20000)); // raw from here on
    const QByteArray text = "pasted into a VTE terminal";
    EXPECT_EQ(pasteInto(windowList(), text), Outcome::pasted);
    EXPECT_TRUE(waitUntil([&] { return contents(typed).size() >= text.size(); }, 20000)) << contents(typed).toHex().constData();
    EXPECT_EQ(contents(typed), text) << contents(typed).toHex().constData();
    terminal.kill();
    terminal.waitForFinished(5000);
}

// With a clipboard watcher running (its read of the item may come after the keystroke and count as the
// target's), each paste lands the item and never the earlier clipboard, which comes back afterwards.
class PasterWatcherWaylandTest : public PasterWaylandTest {
protected:
    struct Target {
        const char* label;
        std::function<std::unique_ptr<PasteWindow>()> open;
    };
    static std::vector<Target> editors()
    {
        return {
            {"a GTK 3 field", [] { return std::make_unique<GtkFieldWindow>(); }},
            {"Mousepad on XWayland", [] { return std::make_unique<XWaylandMousepadWindow>(); }},
            {"a VTE terminal on XWayland", [] { return TerminalWindow::vte("x11"); }},
            {"Konsole on XWayland", [] { return TerminalWindow::konsoleOnXWayland(); }},
        };
    }
    static std::vector<Target> firefox()
    {
        return {{"a Firefox textarea", [] { return std::make_unique<FirefoxWindow>(); }}};
    }

    void pasteFiveTimesInEach(const std::vector<Target>& targets, bool busy)
    {
        WlClipboard::Watcher watcher; // on a busy machine its read of the item comes after the keystroke
        ASSERT_TRUE(watcher.isRunning());
        std::optional<CpuLoad> load;
        if (busy)
            load.emplace(4);
        constexpr int rounds = 5;
        for (const auto& target : targets) {
            SCOPED_TRACE(target.label);
            std::unique_ptr<PasteWindow> window = target.open();
            ASSERT_TRUE(window->isFocused()) << window->problem();
            int landed = 0;
            for (int round = 0; round < rounds; ++round) {
                const QByteArray earlier = "earlier " + QByteArray::number(round);
                ASSERT_TRUE(WlClipboard::copy(earlier));
                const QByteArray item = "item " + QByteArray::number(round) + ";";
                ASSERT_EQ(pasteInto(windowList(), item), Outcome::pasted) << "round " << round;
                const qint64 written = services.pasteboard->changeCount();
                const QByteArray added = window->added(30000);
                std::cout << target.label << ", round " << round << ": got \"" << added.constData() << "\"" << std::endl;
                EXPECT_EQ(added, item) << "round " << round;
                EXPECT_FALSE(added.contains("earlier")) << "the earlier clipboard was pasted in round " << round;
                landed += added == item;
                // Back once the paste is over, for the next round to copy over. Asked once it is put back:
                // another program's read of the item would count as the target's and put it off.
                EXPECT_TRUE(waitUntil([&] { return services.pasteboard->changeCount() != written; }, 30000)) << "round " << round;
                // The count moves when Tavrix writes; the compositor has the selection a moment later.
                EXPECT_TRUE(waitUntil([&] { return WlClipboard::paste() == earlier; }, 10000)) << "round " << round;
            }
            std::cout << target.label << ": " << landed << " of " << rounds << " landed, /proc/loadavg "
                      << CpuLoad::loadAverage().toStdString() << std::endl;
        }
    }
};

TEST_F(PasterWatcherWaylandTest, WithAClipboardWatcherEachPasteLandsTheItem)
{
    pasteFiveTimesInEach(editors(), false);
}

TEST_F(PasterWatcherWaylandTest, WithAClipboardWatcherEachPasteLandsTheItemOnABusyMachine)
{
    pasteFiveTimesInEach(editors(), true);
}

// Firefox on Wayland, a page's textarea. With the earlier clipboard put back at the first read of the
// item, it pasted the earlier contents in 1 of 25 rounds here.
TEST_F(PasterWatcherWaylandTest, WithAClipboardWatcherEachPasteLandsTheItemInFirefox)
{
    pasteFiveTimesInEach(firefox(), false);
}

// A field that asks for the item only after another program read it: a one-shot wl-paste, as clipboard
// watchers run, right after the keystroke, while the field's process is stopped from before the keystroke
// until 1.5 s after it, as a loaded machine may keep it. That read is not the field's, so the earlier
// clipboard waits for the field's own, and comes back after it.
TEST_F(PasterWaylandTest, AFieldThatAsksAfterAClipboardWatcherReadGetsTheItem)
{
    TextField field("3", QStringLiteral("tavrix.test.gtk3"));
    ASSERT_TRUE(field.isFocused());
    const pid_t pid = pid_t(field.process.processId());
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const QByteArray earlier = "earlier " + QByteArray::number(round);
        ASSERT_TRUE(WlClipboard::copy(earlier));
        const QByteArray item = "item " + QByteArray::number(round) + ";";
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        auto resumed = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        const std::optional<Outcome> outcome = pasteInto(windowList(), item);
        const qint64 written = services.pasteboard->changeCount();
        const std::optional<QByteArray> watched = WlClipboard::paste(); // just after the keystroke
        QTest::qWait(1500);
        resumed.dismiss();
        ::kill(pid, SIGCONT);
        ASSERT_EQ(outcome, Outcome::pasted);
        EXPECT_EQ(watched, item);
        expectTheItemThenTheEarlierBack(field, item, earlier, written, round);
    }
}

// A GTK 3 field that stalls while it reads the item (its process stopped from its read's start for 1.5 s,
// three times what the paster waits after a read) gets the item all the same: the earlier clipboard
// comes back only once it has let go of the item, not while it reads, when it would drop the item and
// paste the earlier contents. They come back afterwards.
TEST_F(PasterWaylandTest, AGtkFieldThatStallsWhileItReadsGetsTheItem)
{
    TextField field("3", QStringLiteral("tavrix.test.gtk3"));
    ASSERT_TRUE(field.isFocused());
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const QByteArray earlier = "earlier " + QByteArray::number(round);
        ASSERT_TRUE(WlClipboard::copy(earlier));
        const QByteArray item = "item " + QByteArray::number(round) + ";";
        StopOnRead stall(*services.pasteboard, field.process.processId());
        ASSERT_EQ(pasteInto(windowList(), item), Outcome::pasted);
        const qint64 written = services.pasteboard->changeCount();
        ASSERT_TRUE(waitUntil([&] { return stall.hasStopped(); }, 30000));
        QTest::qWait(1500);
        stall.resume();
        expectTheItemThenTheEarlierBack(field, item, earlier, written, round);
    }
}
