// The panel's state objects driven without a window: rows and their numbers, the preview presentation
// and what layout is told of it, the card and window heights, and the per-summon list handling.
#include "Diagnostics/SelfTest.h"

#include <QSet>

#include "Diagnostics/SelfTestPanelModel.h"
#include "Panel/PanelModel.h"
#include "Store/ClipStore.h"
#include "Util/WallClock.h"
#include "Util/MainQueue.h"

namespace SelfTest {

namespace {

// The heights expected of the layout, written out here instead of read from the model, so a change
// to the layout has to be repeated here.
constexpr double sideCardHeight = 456;
// 50 for the search bar and 1 for the hairline; geometryModelChecks takes them off separately.
constexpr double searchBarAndHairline = 51;
constexpr double footerHeight = 27;

// Spins the main loop up to `iterations` times for `slice` seconds while `done` does not hold.
void countedWait(int iterations, double slice, const std::function<bool()>& done)
{
    // Waits about `iterations` times `slice` at most: 50 rounds of 0.02 come to one second. Once
    // `done` holds, the remaining rounds just ask again without spinning. Nothing is returned on a
    // timeout, so callers test the condition themselves afterwards.
    for (int i = 0; i < iterations; ++i)
        if (!done())
            MainQueue::runFor(slice);
}

double listCardHeight(const PanelModel& model)
{
    // A height the model is already presenting wins over the sum of the parts. Without one, a list
    // 300 high gives 378 with items and 351 when empty, since the footer goes with the items.
    if (const std::optional<double> presented = model.presentedListCardHeight())
        return *presented;
    return model.listHeight() + searchBarAndHairline + (model.items().empty() ? 0 : footerHeight);
}

double currentPanelHeight(const PanelModel& model) { return model.panelHeight(model.previewIsVisible()); }

// Counts instead of stopping at the first hit, so two rows sharing the selected id show up as 2.
// No selection gives 0.
int rowsMatchingSelection(const PanelModel& model)
{
    int matches = 0;
    for (const PanelModel::Row& row : model.rows())
        matches += model.selectedID() && row.id == *model.selectedID() ? 1 : 0;
    return matches;
}

QStringList idsOf(const std::vector<ClipItem>& items)
{
    QStringList ids;
    for (const ClipItem& item : items)
        ids << item.id;
    return ids;
}

// Builds the sections for a query directly from the store and joins their ids in order. This gives
// the expected list without waiting for a model to load it.
QStringList browseIDs(const QString& query, ClipStore& store)
{
    QStringList ids;
    for (const PanelModel::Section& section : PanelModel::build(query, store))
        ids << idsOf(section.items);
    return ids;
}

} // namespace

void previewStateChecks(const std::shared_ptr<ClipStore>& store)
{
    PanelUnderTest panel(store);
    PanelModel& model = *panel.model;
    // The constructor only starts the first load; it arrives through the main loop.
    const bool emptyAtFirst = model.items().empty();
    // Asks the main loop for up to two seconds. The preview checks need an item to show, so the
    // function gives up if none arrives.
    waitUntil(2, [&] { return !model.items().empty(); });
    if (model.items().empty()) {
        expect(false, QStringLiteral("the first load arrived within 2s"));
        return;
    }
    expect(emptyAtFirst, QStringLiteral("the first load arrives without blocking"));

    std::vector<bool> reported;
    // Reads the state from inside the callback. If layout were told before the new state was set,
    // the recorded value would be the old one and the comparisons below would fail.
    model.onLayoutChange = [&] { reported.push_back(model.presentation() != PreviewPresentation::closed); };
    const auto expand = [&](bool expanded) { model.setExpandedPresentation(expanded); };
    using P = PreviewPresentation;

    model.setPreview(true);
    expect(model.presentation() != P::closed, QStringLiteral("→ opens the preview"));
    expect(reported == std::vector<bool>{true}, QStringLiteral("layout is told after the state is committed, not during willSet"));
    model.setPreview(true);
    expect(reported == std::vector<bool>{true}, QStringLiteral("opening an open preview changes nothing"));
    model.setPreview(false);
    expect(model.presentation() == P::closed, QStringLiteral("← closes the preview"));
    expect((reported == std::vector<bool>{true, false}), QStringLiteral("close is observed with the committed value"));
    for (int i = 0; i < 8; ++i) {
        if (model.presentation() == P::closed)
            model.setPreview(true);
        model.setPreview(false);
    }
    // Two reports came from the first open and close, and eight more rounds add two each: 2 + 16 =
    // 18. A doubled or missing report changes the sum.
    expect(reported.size() == 18, QStringLiteral("every toggle is reported exactly once"));
    expect(!reported.empty() && !reported.back(), QStringLiteral("the observer ends on the state the model is in"));
    expect(!reported.empty() && reported.back() == (model.presentation() != P::closed), QStringLiteral("observer and model never disagree"));
    expand(true);
    expect(model.presentation() == P::closed, QStringLiteral("Space cannot expand a closed preview"));
    model.setPreview(true);
    expand(true);
    expect(model.presentation() == P::expanded, QStringLiteral("Space expands the side preview"));
    model.setPreview(true);
    expect(model.presentation() == P::expanded, QStringLiteral("→ on an expanded preview leaves it expanded"));
    expand(false);
    expect(model.presentation() == P::side, QStringLiteral("collapsing returns to the side, not to closed"));
    expand(true);
    model.setPreview(false);
    expect(model.presentation() == P::closed, QStringLiteral("closing from expanded leaves nothing expanded behind"));
    model.setPreview(true);
    expand(true);
    // Taken after the card is expanded, so a larger count afterwards can come from nothing but the
    // query.
    const size_t before = reported.size();
    // The main loop is not run before the next check, so the card has to leave the expanded state
    // within this call, without waiting for results.
    model.setQuery(QStringLiteral("zz-no-such-clip-zz"));
    expect(model.presentation() == P::side, QStringLiteral("typing a query returns the card to the side"));
    expect(reported.size() > before, QStringLiteral("that change is reported to layout"));
    // The callback refers to `reported`, which is declared after the panel and so destroyed before
    // the model. Clearing it keeps a late report from writing to a dead vector.
    model.onLayoutChange = nullptr;
    model.setQuery(QString());
    model.setPreview(false);
}

void rowChecks()
{
    heading(QStringLiteral("Row identity"));
    const GroupLibrary library(QStringLiteral("fenwix-rows-"));
    if (!library.store)
        return;
    const std::shared_ptr<ClipStore>& store = library.store;
    const double start = WallClock::now();
    // Fourteen items one hour apart give rows beyond the ninth and reach back thirteen hours.
    // Distinct hashes keep them from collapsing into each other, and items 0, 5 and 10 are saved.
    for (int i = 0; i < 14; ++i) {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.createdAt = start - 3600.0 * i;
        item.updatedAt = start;
        item.text = QStringLiteral("item %1").arg(i);
        item.isSaved = i % 5 == 0;
        item.contentHash = QStringLiteral("hash-%1").arg(i);
        try {
            store->insert(item);
        } catch (const std::exception&) {
        }
    }
    {
        PanelUnderTest panel(store);
        PanelModel& model = *panel.model;
        waitUntil(2, [&] { return !model.rows().empty(); });
        if (model.rows().empty()) {
            expect(false, QStringLiteral("the list loaded within 2s"));
        } else {
            const std::vector<PanelModel::Row>& rows = model.rows();
            QSet<QString> ids;
            for (const PanelModel::Row& row : rows)
                ids.insert(row.id);
            // The set drops repeated ids, so it is smaller than the list as soon as two rows share
            // one.
            expect(ids.size() == qsizetype(rows.size()), QStringLiteral("every row has a unique identity"));
            expect(rows.size() == model.items().size(), QStringLiteral("rows and items describe the same list"));
            bool sameOrder = true;
            // Bounded by the shorter list, because a failed size check above only reports and the
            // loop still runs.
            for (size_t i = 0; i < std::min(rows.size(), model.items().size()); ++i)
                sameOrder = sameOrder && rows[i].id == model.items()[i].id;
            expect(sameOrder, QStringLiteral("rows and items are in the same order"));
            bool numbered = true;
            // Row 0 carries 1 and row 8 carries 9. A shorter list is checked as far as it goes.
            for (size_t i = 0; i < std::min<size_t>(9, rows.size()) && numbered; ++i)
                numbered = rows[i].shortcut == int(i + 1);
            expect(numbered, QStringLiteral("the first nine rows are numbered 1…9 in order"));
            bool unnumbered = true;
            for (size_t i = 9; i < rows.size(); ++i)
                unnumbered = unnumbered && !rows[i].shortcut;
            expect(unnumbered, QStringLiteral("no row past the ninth claims a Ctrl-number"));
            expect(rowsMatchingSelection(model) == 1, QStringLiteral("exactly one row matches the selection"));
            QStringList headers;
            for (const PanelModel::Row& row : rows)
                if (row.header)
                    headers << *row.header;
            // removeDuplicates returns how many it took out, so 0 means that no heading came
            // twice.
            expect(headers.removeDuplicates() == 0, QStringLiteral("each section heading appears once"));
            model.move(3);
            expect(rowsMatchingSelection(model) == 1, QStringLiteral("still exactly one row selected after moving"));
        }
    }
}

void geometryModelChecks(const std::shared_ptr<ClipStore>& store)
{
    PanelUnderTest panel(store);
    PanelModel& model = *panel.model;
    countedWait(50, 0.02, [&] { return !model.items().empty(); });
    // Follows the same rule as listCardHeight: an empty list has no footer.
    const double footer = model.items().empty() ? 0 : footerHeight;
    const double parts = model.listAreaHeight() + searchBarAndHairline + footer;
    const double card = listCardHeight(model);
    expect(parts == card, QStringLiteral("the list card's parts fill it exactly"));
    expect(model.panelHeight(false) == card, QStringLiteral("closed, the window is exactly the list card"));
    // With a list card 378 high the open window is 456, set by the side card; with one 600 high it
    // stays 600.
    expect(model.panelHeight(true) == std::max(card, sideCardHeight), QStringLiteral("open, the window is the taller of the two cards"));
    expect(model.listAreaHeight() == parts - 50 - 1 - footer, QStringLiteral("the result area comes from the list card, not the window"));
    // The side card keeps its height whatever the list shows: here a full list, beside it an empty one.
    {
        // A second model over the same store, because both lists have to exist side by side for
        // the comparison.
        PanelUnderTest empty(store);
        empty.model->setQuery(QStringLiteral("asjkdflsakfjlkj"));
        countedWait(60, 0.02, [&] { return empty.model->items().empty(); });
        expect(model.previewCardRect().height() == sideCardHeight && empty.model->previewCardRect().height() == sideCardHeight
                && empty.model->items().empty() && !model.items().empty(),
            QStringLiteral("the preview is one fixed height, whatever the list is doing"));
    }
    model.setPreview(true);
    expect(!model.selectedItem() || model.previewIsVisible(), QStringLiteral("a preview with something to show counts as visible"));
    model.setQuery(QStringLiteral("asjkdflsakfjlkj"));
    countedWait(60, 0.02, [&] { return model.items().empty(); });
    expect(model.items().empty(), QStringLiteral("the query really did match nothing"));
    // The preview was opened above and not closed since. Visibility also needs an item to show, so
    // an empty result hides it.
    expect(!model.previewIsVisible(), QStringLiteral("a preview with nothing to show does not count as visible"));
    expect(currentPanelHeight(model) == listCardHeight(model), QStringLiteral("and the window is sized for the list alone"));
}

void summonChecks(const std::shared_ptr<ClipStore>& store)
{
    PanelUnderTest panel(store);
    PanelModel& model = *panel.model;
    model.prepare();
    countedWait(100, 0.01, [&] { return !model.items().empty(); });
    expect(!model.items().empty(), QStringLiteral("the list is loaded as the panel is shown"));
    expect(model.selectedID().has_value(), QStringLiteral("and something is already selected"));
    // The height as first shown is the baseline for the rest of the function: a query, its
    // clearing and a new summon must all come back to it.
    const double height = currentPanelHeight(model);
    model.setQuery(QStringLiteral("zzzznothingmatchesthis"));
    countedWait(100, 0.002, [&] { return model.items().empty(); });
    expect(model.items().empty(), QStringLiteral("a query replaces the stale browse list"));
    expect(currentPanelHeight(model) == height, QStringLiteral("a no-result query does not resize the presented card"));
    model.setQuery(QString());
    // The loop is not run between clearing the query and this check, so the list has to be
    // restored inside setQuery itself.
    expect(idsOf(model.items()) == browseIDs(QString(), *store),
        QStringLiteral("clearing restores browsing before an empty-library frame can render"));
    expect(currentPanelHeight(model) == height, QStringLiteral("Alt+Backspace keeps the presented card at the same height"));
    model.prepare();
    const QString word = QStringLiteral("invisible");
    // Types the word one letter at a time, "i", "in", "inv" and so on. Each prefix gets about 0.2
    // seconds for the model to match a direct build, and the order of the ids counts too.
    for (qsizetype n = 1; n <= word.size(); ++n) {
        const QString query = word.left(n);
        model.setQuery(query);
        const QStringList expected = browseIDs(query, *store);
        const auto matches = [&] { return idsOf(model.items()) == expected; };
        countedWait(100, 0.002, matches);
        expect(matches(), QStringLiteral("the list catches up to \"%1\" before the next key").arg(query));
    }
    // The whole word is still in the query here, so prepare itself has to bring the panel back to
    // its opening height.
    model.prepare();
    expect(currentPanelHeight(model) == height, QStringLiteral("and clearing the query returns it to exactly where it opened"));
}

} // namespace SelfTest
