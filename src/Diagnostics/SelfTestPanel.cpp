// Panel rules that need no window: time sections, the key map in every state, duplicate collapsing and
// what opening means for each kind of item.
#include "Diagnostics/SelfTest.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <array>

#include "App/PlatformServices.h"
#include "Model/MetadataKeys.h"
#include "Panel/PanelKeyMap.h"
#include "Panel/PanelModel.h"
#include "Panel/TimeGroup.h"
#include "Paste/ItemActions.h"
#include "Store/ClipStore.h"
#include "Util/WallClock.h"

namespace SelfTest {

namespace {

using KeyContext = PanelKeyMap::Context;
using PanelKeyMap::KeyPress;
namespace Key = PanelKeyMap::Key;
namespace Mod = PanelKeyMap::Modifier;
using Kind = PanelCommand::Kind;

// Every state the panel can be in: the expanded card is only ever visible with the preview.
std::vector<KeyContext> everyContext()
{
    std::vector<KeyContext> contexts;
    // One bit for each of the six flags, filled in the order Context declares them. Of the 64
    // combinations, the 16 with the expanded card but no preview are dropped, which leaves 48.
    for (int bits = 0; bits < 64; ++bits) {
        const KeyContext c{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16), bool(bits & 32)};
        if (c.expandedIsVisible && !c.previewIsVisible)
            continue;
        contexts.push_back(c);
    }
    return contexts;
}

// With `characters` left empty, the map has to decide from the key code and modifiers; the letter
// and digit shortcuts expected to work below pass both.
KeyPress press(uint16_t code, uint32_t modifiers = 0, const QString& characters = QString())
{
    return {code, modifiers, characters};
}

// The command for the press in every state `where` admits.
bool holdsWhere(const std::vector<KeyPress>& presses, const std::function<bool(const KeyContext&)>& where,
    std::optional<PanelCommand> expected)
{
    // Stops at the first mismatch, so a failed check does not tell which state or press broke the
    // rule. An empty `expected` means the key map must leave the press alone. A `where` that
    // admits no state passes without testing anything, so a new condition must match at least one.
    for (const KeyContext& c : everyContext())
        if (where(c))
            for (const KeyPress& p : presses)
                if (PanelKeyMap::command(p, c) != expected)
                    return false;
    return true;
}

// For rules pinned to a single state, usually built with only(); neighbouring states may answer
// differently.
bool holdsAt(const KeyPress& p, const KeyContext& c, std::optional<PanelCommand> expected)
{
    return PanelKeyMap::command(p, c) == expected;
}

// A context with exactly the named flags set.
KeyContext only(std::initializer_list<bool KeyContext::*> flags)
{
    // Starts with the six flags off, then sets the ones named through pointers to members, so a
    // flag left out of the list is known to be false.
    KeyContext c{false, false, false, false, false, false};
    for (bool KeyContext::*flag : flags)
        c.*flag = true;
    return c;
}

// Conditions for holdsWhere. Most keys change meaning while text is being composed, so a rule for
// normal use has to shut that state out.
const auto any = [](const KeyContext&) { return true; };
const auto notComposing = [](const KeyContext& c) { return !c.isComposing; };

} // namespace

void timeGroupChecks()
{
    heading(QStringLiteral("Time grouping"));
    // One instant stands for now throughout, so time passing between the checks cannot carry an
    // item over a boundary.
    const double reference = WallClock::now();
    expect(TimeGroup(reference - 60, reference).kind == TimeGroup::Case::recent, QStringLiteral("a minute ago is Recent"));
    // 3500 seconds is 58 minutes 20 seconds. Shortly after midnight that falls on the previous day
    // and is still expected to be Recent, so age has to win over the calendar day.
    expect(TimeGroup(reference - 3500, reference).kind == TimeGroup::Case::recent, QStringLiteral("just under an hour is still Recent"));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(reference * 1000));
    const double startOfDay = double(local.date().startOfDay().toMSecsSinceEpoch()) / 1000.0;
    // Early in the day there is no such item to test: at 00:30, one minute past midnight is 29
    // minutes ago and therefore Recent. Two hours leaves a margin beyond the one-hour limit.
    if (reference - startOfDay > 7200)
        expect(TimeGroup(startOfDay + 60, reference).kind == TimeGroup::Case::earlierToday,
            QStringLiteral("this morning is Earlier today"));
    // Steps back by calendar days in local time rather than by 86400 seconds, so a clock change in
    // between does not shift the time of day.
    const auto daysBack = [&](int days) { return double(local.addDays(-days).toMSecsSinceEpoch()) / 1000.0; };
    expect(TimeGroup(daysBack(1), reference).kind == TimeGroup::Case::yesterday, QStringLiteral("yesterday is Yesterday"));
    expect(TimeGroup(daysBack(60), reference).kind == TimeGroup::Case::earlier,
        QStringLiteral("two months ago falls back to a month name"));
    // The section titles the list shows, and a month title naming its year.
    const TimeGroup month(daysBack(60), reference);
    // The year of the day being titled, not of today: on 10 January, sixty days back lies in
    // November of the year before.
    const QString year = QString::number(local.addDays(-60).date().year());
    TimeGroup named;
    bool readable = !month.title().isEmpty() && month.title().contains(year);
    const std::pair<TimeGroup::Case, const char*> titles[] = {{TimeGroup::Case::recent, "Recent"},
        {TimeGroup::Case::earlierToday, "Earlier today"}, {TimeGroup::Case::yesterday, "Yesterday"},
        {TimeGroup::Case::thisWeek, "Earlier this week"}};
    // These titles depend on the kind alone, so one TimeGroup is reused with its kind overwritten
    // and no dates are needed.
    for (const auto& [kind, title] : titles) {
        named.kind = kind;
        readable = readable && named.title() == QLatin1String(title);
    }
    expect(readable, QStringLiteral("headings are readable words"));
}

// States each rule either over a whole set of states with holdsWhere or at one state with holdsAt.
// In the descriptions Ctrl stands for Mod::command, Alt for Mod::option and Super for
// Mod::control, so read the modifier in the code and not the word in the text. Expecting `nothing`
// means that the press stays with the text field or the system.
void keyMapChecks()
{
    heading(QStringLiteral("Key map"));
    const KeyPress up = press(Key::up), down = press(Key::down), left = press(Key::left), right = press(Key::right);
    const KeyPress enter = press(Key::returnKey), escape = press(Key::escape), space = press(Key::space);
    const KeyPress backspace = press(Key::deleteKey), commandY = press(16, Mod::command, QStringLiteral("y"));
    const auto is = [](Kind kind) { return std::optional<PanelCommand>(kind); };
    const std::optional<PanelCommand> nothing;
    using C = PanelKeyMap::Context;

    expect(holdsWhere({down}, notComposing, is(Kind::moveDown)), QStringLiteral("down arrow moves the selection"));
    expect(holdsWhere({press(Key::up, Mod::command)}, notComposing, is(Kind::moveToTop)), QStringLiteral("Ctrl+↑ jumps to the top"));
    expect(holdsWhere({enter}, notComposing, is(Kind::paste)), QStringLiteral("return pastes"));
    expect(holdsWhere({press(Key::returnKey, Mod::command)}, notComposing, is(Kind::pastePlainText)),
        QStringLiteral("Ctrl+Return pastes plain text"));
    // No composition is under way in this state; during one, escape is expected to give no
    // command, as checked further down.
    expect(holdsAt(escape, only({&C::caretIsAtEnd}), is(Kind::escape)), QStringLiteral("escape is always handled"));
    // Together with the next rule this splits → on the caret: at the end of the text it is a panel
    // command, anywhere before the end it moves the caret.
    expect(holdsWhere({right}, [](const C& c) { return c.caretIsAtEnd && !c.isComposing; }, is(Kind::openPreview)),
        QStringLiteral("→ opens the preview at end of text"));
    expect(holdsWhere({right}, [](const C& c) { return !c.caretIsAtEnd; }, nothing), QStringLiteral("→ mid-text belongs to the text field"));
    // ← has four outcomes across these checks. With the preview closed it gives no command; with
    // the side preview it closes it, unless the user is typing, when it again gives none; with the
    // expanded card it collapses to the side, typing or not.
    expect(holdsWhere({left}, [](const C& c) { return !c.previewIsVisible; }, nothing),
        QStringLiteral("← is the text field's while the preview is closed"));
    expect(holdsWhere({left}, [](const C& c) { return c.previewIsVisible && !c.expandedIsVisible && !c.isTyping && !c.isComposing; },
               is(Kind::closePreview)),
        QStringLiteral("← closes an open preview"));
    // Holds for an empty query too, so a search may begin with a space. With the side preview
    // open, space expands it unless the user is typing; with the card expanded, space toggles it
    // back regardless of typing.
    expect(holdsWhere({space}, [](const C& c) { return !c.previewIsVisible; }, nothing),
        QStringLiteral("space types into the query while the preview is closed"));
    expect(holdsAt(space, only({&C::queryIsEmpty, &C::caretIsAtEnd, &C::previewIsVisible}), is(Kind::toggleExpanded)),
        QStringLiteral("space expands the side preview"));
    expect(holdsWhere({space}, [](const C& c) { return c.expandedIsVisible && !c.isComposing; }, is(Kind::toggleExpanded)),
        QStringLiteral("space returns the expanded preview"));
    // `any` takes in composing states as well, so no state of the panel may claim this press.
    expect(holdsWhere({press(Key::space, Mod::command)}, any, nothing), QStringLiteral("Ctrl+Space is left to the system"));
    expect(holdsWhere({press(Key::space, Mod::option)}, any, nothing), QStringLiteral("Alt+Space is left to the text"));
    expect(holdsWhere({left}, [](const C& c) { return c.expandedIsVisible && !c.isComposing; }, is(Kind::collapsePreview)),
        QStringLiteral("← steps back from expanded to side"));
    // The preview is closed in this state. Unlike plain space, Ctrl+Y gives the toggle command
    // without a preview showing, and further down also while typing.
    expect(holdsAt(commandY, only({&C::caretIsAtEnd}), is(Kind::toggleExpanded)), QStringLiteral("Ctrl+Y expands"));
    expect(holdsAt(escape, only({&C::queryIsEmpty, &C::caretIsAtEnd, &C::previewIsVisible, &C::expandedIsVisible}), is(Kind::escape)),
        QStringLiteral("escape still peels the layers"));
    // Typing is deliberately not restricted here, so the expanded-card rules below have to hold
    // whether or not the user is in the query.
    const auto expandedOpen = [](const C& c) { return c.expandedIsVisible && !c.isComposing; };
    expect(holdsWhere({enter}, expandedOpen, is(Kind::paste)), QStringLiteral("return still pastes from the expanded card"));
    expect(holdsWhere({up}, expandedOpen, is(Kind::moveUp)) && holdsWhere({down}, expandedOpen, is(Kind::moveDown)),
        QStringLiteral("arrows still move the selection"));
    expect(holdsAt(space, only({&C::caretIsAtEnd, &C::previewIsVisible, &C::isTyping}), nothing),
        QStringLiteral("space types into the query while typing, even with the preview open"));
    expect(holdsWhere({left}, [](const C& c) { return c.previewIsVisible && !c.expandedIsVisible && c.isTyping; }, nothing),
        QStringLiteral("← moves the caret while typing, even with the preview open"));
    // The preview is already open, yet the command is still openPreview. It matters because that
    // command ends typing, which hands ← and space back to the preview.
    expect(holdsWhere({right}, [](const C& c) { return c.caretIsAtEnd && c.previewIsVisible && c.isTyping && !c.isComposing; },
               is(Kind::openPreview)),
        QStringLiteral("→ at the end of the query moves you into the preview"));
    expect(holdsAt(commandY, only({&C::caretIsAtEnd, &C::previewIsVisible, &C::isTyping}), is(Kind::toggleExpanded)),
        QStringLiteral("Ctrl+Y expands even while typing"));
    // Whether the user is typing decides if space expands the side preview or goes into the query,
    // so moving through the list or into the preview has to clear that state.
    expect(PanelCommand(Kind::moveUp).endsTyping() && PanelCommand(Kind::moveDown).endsTyping()
            && PanelCommand(Kind::openPreview).endsTyping(),
        QStringLiteral("arrows and → end typing, so Space expands after them"));
    // quickPaste is built by its own function because it carries a row number; the other commands
    // need just their kind.
    bool keepsTyping = !PanelCommand::quickPaste(3).endsTyping();
    for (const Kind kind : {Kind::paste, Kind::pastePlainText, Kind::copy, Kind::togglePin, Kind::deleteItem, Kind::open})
        keepsTyping = keepsTyping && !PanelCommand(kind).endsTyping();
    expect(keepsTyping, QStringLiteral("actions on the item do not change what Space means"));
    // While an input method is composing, these keys belong to its candidate window. Taking return
    // here would paste an item in the middle of a word.
    const auto composing = [](const C& c) { return c.isComposing; };
    expect(holdsWhere({enter}, composing, nothing), QStringLiteral("return confirms a composition, it does not paste"));
    // Limited to states with the preview visible because with it closed space gives no command
    // anyway, as checked above.
    expect(holdsWhere({space}, [](const C& c) { return c.isComposing && c.previewIsVisible; }, nothing),
        QStringLiteral("space picks a conversion, it does not expand"));
    expect(holdsWhere({escape}, composing, nothing), QStringLiteral("escape cancels a composition, it does not dismiss"));
    expect(holdsWhere({up, down}, composing, nothing), QStringLiteral("arrows walk the candidates, not the list"));
    // The row number is part of the expected command, so a quick paste of another row would not
    // match.
    expect(holdsAt(press(20, Mod::command, QStringLiteral("3")), only({&C::caretIsAtEnd}), PanelCommand::quickPaste(3)),
        QStringLiteral("Ctrl+3 pastes the third row"));
    expect(holdsAt(press(35, Mod::command, QStringLiteral("p")), only({&C::caretIsAtEnd}), is(Kind::togglePin)), QStringLiteral("Ctrl+P pins"));
    expect(holdsAt(press(8, Mod::command, QStringLiteral("c")), only({&C::caretIsAtEnd}), is(Kind::copy)), QStringLiteral("Ctrl+C copies"));
    // The same press has two meanings, split on queryIsEmpty: with text in the query it must stay
    // an editing key, because treating it as a command there would delete an item while the user
    // is correcting a search.
    expect(holdsAt(press(Key::deleteKey, Mod::command), only({&C::caretIsAtEnd}), nothing), QStringLiteral("Ctrl+⌫ edits a non-empty query"));
    expect(holdsAt(press(Key::deleteKey, Mod::command), only({&C::queryIsEmpty, &C::caretIsAtEnd, &C::previewIsVisible}),
               is(Kind::deleteItem)),
        QStringLiteral("Ctrl+⌫ deletes an item when the query is empty"));
    expect(holdsAt(backspace, only({&C::caretIsAtEnd}), nothing), QStringLiteral("plain ⌫ edits the query"));
    expect(holdsWhere({press(Key::deleteKey, Mod::option)}, any, nothing), QStringLiteral("Alt+⌫ edits the previous word"));
    std::vector<KeyPress> withControl;
    // The casts give the braced list a single element type, without which the loop would not
    // compile. Thirteen codes with two modifier sets make 26 presses, and each is tried in all 48
    // states. Adding Mod::command to Mod::control must not bring a shortcut back.
    for (const uint16_t code : {Key::up, Key::down, Key::left, Key::right, Key::returnKey, Key::escape, Key::space,
             Key::deleteKey, uint16_t(16), uint16_t(20), uint16_t(35), uint16_t(8), Key::keypadEnter})
        for (const uint32_t modifiers : {Mod::control, Mod::control | Mod::command})
            withControl.push_back(press(code, modifiers));
    expect(holdsWhere(withControl, any, nothing), QStringLiteral("Super-modified keys are left alone"));
    expect(holdsWhere({press(Key::left, Mod::option)}, any, nothing), QStringLiteral("Alt+← still moves by word"));
}

void collapseChecks()
{
    heading(QStringLiteral("Duplicate collapsing"));
    // A separate library keeps the caller's items out, so the exact counts below can be relied on.
    const GroupLibrary library(QStringLiteral("fenwix-panel-"));
    if (!library.store)
        return;
    ClipStore* store = library.store.get();
    // `offset` is in seconds and sets createdAt apart, so that which copy is newest does not hang
    // on how quickly the inserts ran. Items with the same hash count as copies.
    const auto add = [&](const char* text, const char* hash, double offset) {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.text = QString::fromLatin1(text);
        item.contentHash = QString::fromLatin1(hash);
        item.createdAt = WallClock::now() + offset;
        item.updatedAt = WallClock::now();
        // A failed insert is not reported here; it shows up as a wrong count in the check that all
        // four are stored.
        try {
            store->insert(item);
        } catch (const std::exception&) {
        }
        return item.id;
    };
    add("same thing", "abc", 0);
    add("same thing", "abc", 1);
    const QString newest = add("same thing", "abc", 2);
    add("different", "def", 0);
    ClipStore::Filter filter;
    // Far above the four items, so the limit cannot be what shortens the list.
    filter.limit = 50;
    const std::vector<ClipItem> listed = store->items(filter);
    expect(listed.size() == 4, QStringLiteral("all four are stored"));
    // The three "abc" items should become one row and the single "def" item stay as it is, giving
    // two.
    const std::vector<ClipItem> kept = PanelModel::collapse(listed);
    expect(kept.size() == 2, QStringLiteral("three copies of one thing collapse to one row"));
    const auto copies = std::count_if(kept.begin(), kept.end(), [](const ClipItem& item) { return item.contentHash == QStringLiteral("abc"); });
    const bool newestKept = std::any_of(kept.begin(), kept.end(), [&](const ClipItem& item) { return item.id == newest; });
    // Counting by hash shows that one copy is left; comparing the id shows it is the last one
    // added and not an older one with the same text.
    expect(copies == 1 && newestKept, QStringLiteral("the surviving copy is the most recent"));
}

// The items are made in memory and not inserted into the store, so openTarget has to work from the
// item it is handed. The defaultApplication checks depend on what the platform's opener reports,
// and so on the applications set up on the machine.
void openInChecks(const std::shared_ptr<ClipStore>& store)
{
    heading(QStringLiteral("Open in"));
    const ItemActions actions(store, PlatformServices::opener());
    const auto item = [](ItemKind kind, std::optional<QString> text) {
        ClipItem made;
        made.id = ClipItem::makeID();
        made.kind = kind;
        made.text = std::move(text);
        made.createdAt = made.updatedAt = WallClock::now();
        return made;
    };
    // Flattens the answer to a string so that one comparison covers both the kind of target and,
    // for a document, its MIME type. A missing target becomes "none".
    const auto target = [&](const ClipItem& clip) -> QString {
        const std::optional<ItemActions::OpenTarget> t = actions.openTarget(clip);
        if (!t)
            return QStringLiteral("none");
        switch (t->kind) {
        case ItemActions::OpenTarget::Kind::location: return QStringLiteral("location");
        case ItemActions::OpenTarget::Kind::document: return QStringLiteral("document:") + t->mimeType;
        case ItemActions::OpenTarget::Kind::application: return QStringLiteral("application");
        }
        // Each case above returns; this covers a value outside them, so no path ends without a
        // result.
        return QStringLiteral("none");
    };
    const ClipItem link = item(ItemKind::link, QStringLiteral("https://open.example.com/page"));
    expect(target(link) == QStringLiteral("location"), QStringLiteral("a link opens as itself"));
    expect(actions.defaultApplication(link).has_value(), QStringLiteral("a link resolves to the default browser"));
    expect(target(item(ItemKind::text, QStringLiteral("hello"))) == QStringLiteral("document:text/plain"),
        QStringLiteral("text opens as a plain-text document"));
    ClipItem code = item(ItemKind::code, QStringLiteral("curl --url x"));
    // The guessed language is set on purpose to one with a MIME type of its own; the expected
    // text/plain shows that the guess does not choose the application.
    code.metadata[MetadataKeys::language] = QStringLiteral("css");
    expect(target(code) == QStringLiteral("document:text/plain"),
        QStringLiteral("code opens in a text editor, whatever language was guessed"));
    ClipItem screenshot = item(ItemKind::screenshot, std::nullopt);
    // The item has no text and no such image is written here, so the type is expected to follow
    // from the path's ending.
    screenshot.blobPath = QStringLiteral("blobs/ab/abc.png");
    expect(target(screenshot) == QStringLiteral("document:image/png"), QStringLiteral("a screenshot opens as its own image type"));
    expect(target(item(ItemKind::color, QStringLiteral("#FF8800"))) == QStringLiteral("none"),
        QStringLiteral("a colour has nothing to open in"));
    const ClipItem text = item(ItemKind::text, QStringLiteral("hello"));
    const std::optional<DesktopApp> editor = actions.defaultApplication(text);
    expect(editor.has_value(), QStringLiteral("text resolves to a default editor"));
    bool distinct = true;
    // Canonical paths resolve symbolic links, so one application reached by two routes counts as
    // the same. With no editor found this check passes, because the one before it has already
    // reported that.
    for (const DesktopApp& other : actions.alternativeApplications(text))
        distinct = distinct && (!editor || QFileInfo(other.path).canonicalFilePath() != QFileInfo(editor->path).canonicalFilePath());
    expect(distinct, QStringLiteral("the default app is not listed again among the alternatives"));
}

} // namespace SelfTest
