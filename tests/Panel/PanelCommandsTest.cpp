/*
 * Sends commands and key presses to PanelCommands and checks the places where they show: the log
 * of a fake window, the log of the fake item actions, and the PanelModel. The tests start with one
 * pinned and three recent rows, the pinned one selected. A paste goes through the actions, which
 * report an outcome to a completion; depending on it the window is hidden, left up or brought back
 * with a notice. One test holds those completions back to deliver them late.
 */
#include "Panel/PanelModelFixture.h"

#include <QTest>

#include "Panel/PanelCommands.h"
#include "Panel/PanelWindow.h"

namespace {

using K = PanelCommand::Kind;
using namespace PanelKeyMap;

// Records what the commands ask of the window; setExpanded follows the controller's model step.
class FakeWindow : public PanelWindow {
public:
    // The model is held by reference to the fixture's pointer, which is still null when this
    // window is constructed and gets its value in SetUp. Methods that use the model must not be
    // called before that.
    explicit FakeWindow(PanelModel*& model) : model_(model) {}
    void hide() override
    {
        log << "hide";
        if (onHide)
            onHide();
        // Hiding wipes the notice, so one that a test finds after a hide must have been set later
        // than the hide.
        model_->setNotice(std::nullopt);
    }
    void dismissPanel() override { log << "dismiss"; }
    void setExpanded(bool expanded) override
    {
        log << (expanded ? "expand" : "collapse");
        // Without a visible preview the request is logged but the model stays as it is, so an
        // expand sent before the side preview opens would end in the wrong presentation.
        if (model_->previewIsVisible())
            model_->setExpandedPresentation(expanded);
    }
    void showAgain() override { log << "showAgain"; }
    std::optional<PanelActions::WindowId> pasteTarget() const override { return 7; }
    QStringList log;
    std::function<void()> onHide;

private:
    PanelModel*& model_;
};

class PanelCommandsTest : public PanelModelFixture {
protected:
    void SetUp() override
    {
        PanelModelFixture::SetUp();
        items = addMany(3, "row", now - 100);
        // Though older than the other rows (now - 1000 against now - 100), the pinned item comes
        // first, because pinned rows precede recent ones.
        pinned = add("pinned", now - 1000, true);
        modelOwner = makeModel();
        model = modelOwner.get();
        commands = std::make_unique<PanelCommands>(*model, window);
    }

    std::vector<ClipItem> items;
    ClipItem pinned;
    std::unique_ptr<PanelModel> modelOwner;
    PanelModel* model = nullptr;
    FakeWindow window{model};
    // Declared last so that it is destroyed before the window and the model it was built with.
    std::unique_ptr<PanelCommands> commands;
};

} // namespace

TEST_F(PanelCommandsTest, EveryCommandHasItsEffect)
{
    // Rows: "pinned" (Pinned), then row 0, row 1, row 2 (Recent).
    const QString first = pinned.id;
    // A row prepares the model, performs one command and states what the window and the actions
    // must have logged. Quick paste counts from 1 and includes the pinned row, so number 3 is
    // items[1]; 5 and 0 lie outside the four rows and paste nothing.
    const struct {
        const char* label;
        std::function<void()> setUp;
        PanelCommand command;
        QStringList window;  // what the window was asked
        QStringList actions; // what the item actions were asked (prefix match of the last entry)
        std::function<bool()> check;
    } table[] = {
        {"moveDown", [] {}, K::moveDown, {}, {}, [&] { return model->selectedID() == items[0].id; }},
        {"moveUp from the top", [] {}, K::moveUp, {}, {}, [&] { return model->selectedID() == first; }},
        {"moveToBottom", [] {}, K::moveToBottom, {}, {}, [&] { return model->selectedID() == items[2].id; }},
        {"moveToTop", [&] { model->move(2); }, K::moveToTop, {}, {}, [&] { return model->selectedID() == first; }},
        {"openPreview", [] {}, K::openPreview, {}, {}, [&] { return model->presentation() == PreviewPresentation::side; }},
        {"closePreview", [&] { model->setPreview(true); }, K::closePreview, {}, {},
            [&] { return model->presentation() == PreviewPresentation::closed && !model->previewRequestedWhenReady(); }},
        {"toggleExpanded from side", [&] { model->setPreview(true); }, K::toggleExpanded, {"expand"}, {},
            [&] { return model->presentation() == PreviewPresentation::expanded; }},
        {"toggleExpanded from expanded", [&] { model->setPreview(true); model->setExpandedPresentation(true); },
            K::toggleExpanded, {"collapse"}, {}, [&] { return model->presentation() == PreviewPresentation::side; }},
        {"collapsePreview", [&] { model->setPreview(true); model->setExpandedPresentation(true); },
            K::collapsePreview, {"collapse"}, {}, [&] { return model->presentation() == PreviewPresentation::side; }},
        {"paste", [] {}, K::paste, {"hide"}, {"paste " + first + " into 7"}, [] { return true; }},
        {"pastePlainText", [] {}, K::pastePlainText, {"hide"}, {"paste " + first + " plain into 7"}, [] { return true; }},
        {"copy", [] {}, K::copy, {"hide"}, {"copy " + first}, [] { return true; }},
        {"togglePin of a pinned item", [] {}, K::togglePin, {}, {"toggleSaved " + first},
            [&] { return model->notice() == "Unpinned"; }},
        {"togglePin of an unpinned item", [&] { model->move(1); }, K::togglePin, {}, {"toggleSaved " + items[0].id},
            [&] { return model->notice() == "Pinned"; }},
        {"delete", [&] { model->move(1); }, K::deleteItem, {}, {"delete " + items[0].id},
            [&] { return model->selectedID() == items[1].id; }},
        {"open that succeeds", [] {}, K::open, {"hide"}, {"open " + first}, [&] { return !model->notice(); }},
        {"open that fails", [&] { actions->openAnswer = false; }, K::open, {}, {"open " + first},
            [&] { return model->notice() == PanelModel::openFailedNotice(); }},
        {"escape: expanded first",
            [&] {
                // The query and the expanded preview are both in place, so the surviving query
                // proves that Escape undoes the expansion first. The next rows take away one layer
                // at a time: query, preview, panel.
                model->setQuery("row");
                model->flushPendingWork();
                model->setPreview(true);
                model->setExpandedPresentation(true);
            },
            K::escape, {"collapse"}, {}, [&] { return model->query() == "row"; }},
        {"escape: then the query", [&] { model->setPreview(true); model->setQuery(" "); }, K::escape, {}, {},
            [&] { return model->query().isEmpty() && model->presentation() == PreviewPresentation::side; }},
        {"escape: then the preview", [&] { model->setPreview(true); }, K::escape, {}, {},
            [&] { return model->presentation() == PreviewPresentation::closed; }},
        {"escape: then the panel", [] {}, K::escape, {"dismiss"}, {}, [] { return true; }},
        {"dismiss", [] {}, K::dismiss, {"dismiss"}, {}, [] { return true; }},
        {"quickPaste 3", [] {}, PanelCommand::quickPaste(3), {"hide"}, {"paste " + items[1].id + " into 7"},
            [] { return true; }},
        {"quickPaste 5 with 4 rows", [] {}, PanelCommand::quickPaste(5), {}, {}, [] { return true; }},
        {"quickPaste 0", [] {}, PanelCommand::quickPaste(0), {}, {}, [] { return true; }},
    };
    for (const auto& row : table) {
        // A fresh summon-like state for each row.
        model->setQuery("");
        model->setPreview(false);
        model->prepare();
        actions->openAnswer = true;
        actions->log.clear();
        window.log.clear();
        // A known notice is planted so that the last check of the round can tell when an old
        // message has outlived the command.
        model->setNotice(QString("old notice"));
        row.setUp();
        window.log.clear();
        commands->perform(row.command);
        EXPECT_EQ(window.log, row.window) << row.label;
        if (row.actions.isEmpty())
            EXPECT_TRUE(actions->log.isEmpty()) << row.label << ": " << actions->log.join("; ").toStdString();
        else
            EXPECT_EQ(actions->log, row.actions) << row.label;
        EXPECT_TRUE(row.check()) << row.label;
        EXPECT_NE(model->notice(), "old notice") << row.label;
        // Put the library back as it was: the pins and the deleted row.
        model->flushPendingWork();
        // The rows share one library, so changed pins and the deleted item are restored here;
        // otherwise later rows would start from a different order and count.
        store->setSaved(true, {pinned.id});
        store->setSaved(false, {items[0].id});
        if (!store->item(items[0].id))
            store->insert(items[0]);
        model->flushPendingWork();
    }
}

TEST_F(PanelCommandsTest, APasteThatDidNotGoThroughBringsThePanelBackWithTheNotice)
{
    actions->nextOutcome = PanelActions::PasteOutcome::copiedOnly;
    commands->perform(K::paste);
    EXPECT_EQ(window.log, QStringList({"hide", "showAgain"}));
    EXPECT_EQ(model->notice(), PanelModel::copiedOnlyNotice());
}

// A notice that asks the user to paste names the keys the window takes: a terminal's are Ctrl+Shift+V.
TEST_F(PanelCommandsTest, APasteNoticeNamesTheKeysTheWindowTakes)
{
    using Outcome = PanelActions::PasteOutcome;
    const struct {
        Outcome outcome;
        const char* terminal;
    } cases[] = {
        {Outcome::focusNotTaken, "Copied — the window didn't take the keyboard in time; press Ctrl+Shift+V in it"},
        {Outcome::keysHeld, "Copied — keys were still held down; press Ctrl+Shift+V where you want it"},
        {Outcome::needsAccessibility, "Copied — automatic paste isn't available here; press Ctrl+Shift+V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terminal);
        actions->nextOutcome = c.outcome;
        actions->pasteKey = PasteKey::controlV;
        commands->perform(K::paste);
        // "press Ctrl+V" does not occur inside "press Ctrl+Shift+V", so this check tells the two
        // wordings apart.
        EXPECT_TRUE(model->notice()->contains("press Ctrl+V")) << model->notice()->toStdString();
        actions->pasteKey = PasteKey::controlShiftV;
        commands->perform(K::paste);
        EXPECT_EQ(model->notice(), QString(c.terminal));
    }
}

TEST_F(PanelCommandsTest, ThePanelHidesOnlyOnceTheClipboardHoldsTheItem)
{
    QStringList askedAtHide;
    // The log is copied inside hide, so finding the paste in it proves that the actions were asked
    // before the panel went away.
    window.onHide = [&] { askedAtHide = actions->log; };
    commands->perform(K::paste);
    EXPECT_EQ(askedAtHide, QStringList{"paste " + pinned.id + " into 7"});

    // A write the clipboard did not take: the panel stays up and says so.
    window.log.clear();
    actions->nextOutcome = PanelActions::PasteOutcome::notCopied;
    commands->perform(K::paste);
    // Neither hide nor showAgain is logged: the panel is not taken down and brought back, it stays
    // up throughout.
    EXPECT_EQ(window.log, QStringList{});
    EXPECT_EQ(model->notice(), PanelModel::notCopiedNotice());
}

TEST_F(PanelCommandsTest, ALateOutcomeOfAnOlderPasteOrSummonIsDropped)
{
    using Outcome = PanelActions::PasteOutcome;
    // The fake now keeps the completions instead of calling them, so the test decides when an
    // outcome arrives relative to newer pastes and summons.
    actions->holdPastes = true;
    commands->perform(K::paste);
    commands->perform(PanelCommand::quickPaste(2)); // a newer paste
    commands->perform(K::paste);
    commands->forgetPendingPaste();                  // and then a new summon
    ASSERT_EQ(actions->heldPastes.size(), 3u);
    window.log.clear();
    // The first two are outdated by a newer paste and the third by forgetPendingPaste, so none of
    // them may touch the window or the notice.
    for (auto& completion : actions->heldPastes)
        completion(Outcome::copiedOnly);
    EXPECT_TRUE(window.log.isEmpty());
    EXPECT_EQ(model->notice(), std::nullopt);
    // The newest paste of the current summon still comes back.
    actions->heldPastes.clear();
    commands->perform(K::paste);
    actions->heldPastes.back()(Outcome::needsAccessibility);
    EXPECT_EQ(window.log, QStringList({"hide", "showAgain"}));
    EXPECT_EQ(model->notice(), PanelModel::needsAccessibilityNotice());
}

TEST_F(PanelCommandsTest, TheTypingRule)
{
    // The fields are key, modifiers and text. handle returns true for a press it consumed and
    // false for one that goes on as typed text, so the steps below check the return value as well
    // as the typing mode.
    const KeyPress letter{0, 0, "a"};
    const KeyPress down{Key::down, 0, ""};
    const KeyPress space{Key::space, 0, " "};
    model->setTyping(false);
    EXPECT_FALSE(commands->handle(letter, true, false)); // a letter types and enters typing mode
    EXPECT_TRUE(model->isTyping());
    // An open side preview gives Space something to expand, so the typing mode alone decides
    // between the two Space presses.
    model->setPreview(true);
    EXPECT_FALSE(commands->handle(space, true, false)); // typing: Space goes into the query
    EXPECT_TRUE(commands->handle(down, true, false));   // Down ends typing
    EXPECT_FALSE(model->isTyping());
    EXPECT_TRUE(commands->handle(space, true, false));  // now Space expands
    EXPECT_EQ(window.log.last(), "expand");
    // Item commands leave typing mode alone.
    model->setTyping(true);
    EXPECT_TRUE(commands->handle(KeyPress{0, Modifier::command, "p"}, true, false));
    EXPECT_TRUE(model->isTyping());
}

// Regression: holding Ctrl+Backspace to clear the query went on deleting one item per repeat once the
// query was empty.
TEST_F(PanelCommandsTest, AnAutoRepeatedDeleteIsConsumedAndDeletesNothing)
{
    const KeyPress cmdDelete{Key::deleteKey, Modifier::command, ""};
    // A repeat still returns true although nothing is deleted; with false the press would be left
    // for the query field to handle.
    EXPECT_TRUE(commands->handle(cmdDelete, true, false, /*isAutoRepeat=*/true));
    EXPECT_TRUE(commands->handle(cmdDelete, true, false, true));
    EXPECT_TRUE(actions->deleted.empty());
    // A press that is not a repeat does delete, so the three presses together leave one deletion.
    EXPECT_TRUE(commands->handle(cmdDelete, true, false, false));
    EXPECT_EQ(actions->deleted.size(), 1u);
}

TEST_F(PanelCommandsTest, ToggleExpandedFromClosedOpensThenExpandsOnTheNextTurn)
{
    commands->perform(K::toggleExpanded);
    EXPECT_EQ(model->presentation(), PreviewPresentation::side);
    // Nothing is asked of the window in the same turn; the expansion waits in the event queue
    // until sendPostedEvents delivers it. By then the side preview is open, which FakeWindow
    // requires before it passes the expansion on to the model.
    EXPECT_TRUE(window.log.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.log, QStringList({"expand"}));
    EXPECT_EQ(model->presentation(), PreviewPresentation::expanded);
}
