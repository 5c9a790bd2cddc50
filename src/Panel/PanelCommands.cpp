#include "Panel/PanelCommands.h"

#include <QCoreApplication>

#include "Panel/PanelModel.h"
#include "Panel/PanelWindow.h"
#include "Util/MainQueue.h"

using K = PanelCommand::Kind;

PanelCommands::PanelCommands(PanelModel& model, PanelWindow& window) : model_(model), window_(window) {}

PanelKeyMap::Context PanelCommands::context(bool caretIsAtEnd, bool isComposing) const
{
    return PanelKeyMap::Context{model_.query().isEmpty(), caretIsAtEnd, model_.previewIsVisible(),
        model_.expandedIsVisible(), model_.isTyping(), isComposing};
}

bool PanelCommands::handle(const PanelKeyMap::KeyPress& press, bool caretIsAtEnd, bool isComposing, bool isAutoRepeat)
{
    Q_ASSERT(MainQueue::isCurrent());
    const auto command = PanelKeyMap::command(press, context(caretIsAtEnd, isComposing));
    if (!command) {
        if (!model_.isTyping())
            model_.setTyping(true);
        return false;
    }
    if (isAutoRepeat && command->kind == K::deleteItem)
        return true;
    if (command->endsTyping() && model_.isTyping())
        model_.setTyping(false);
    perform(*command);
    return true;
}

void PanelCommands::perform(const PanelCommand& command)
{
    Q_ASSERT(MainQueue::isCurrent());
    model_.setNotice(std::nullopt);
    const auto selected = model_.selectedItem();
    switch (command.kind) {
    case K::moveUp: window_.willMoveSelection(); model_.move(-1); break;
    case K::moveDown: window_.willMoveSelection(); model_.move(1); break;
    case K::moveToTop: window_.willMoveSelection(); model_.moveToEdge(PanelModel::Edge::top); break;
    case K::moveToBottom: window_.willMoveSelection(); model_.moveToEdge(PanelModel::Edge::bottom); break;
    case K::openPreview: model_.setPreview(true); break;
    case K::closePreview: closePreview(); break;
    case K::toggleExpanded: toggleExpanded(); break;
    case K::collapsePreview: window_.setExpanded(false); break;
    case K::paste:
    case K::pastePlainText:
        if (selected)
            pasteItem(*selected, command.kind == K::pastePlainText);
        break;
    case K::copy:
        // Text selected in the preview card is what the user means to copy; the panel stays up.
        if (window_.copySelectedText())
            break;
        if (selected) {
            model_.actions().copy(*selected);
            window_.hide(); // focus stays where it is
        }
        break;
    case K::togglePin:
        if (selected) {
            const bool wasPinned = selected->isSaved;
            model_.actions().toggleSaved({*selected});
            model_.setNotice(wasPinned ? QCoreApplication::translate("PanelCommands", "Unpinned")
                                       : QCoreApplication::translate("PanelCommands", "Pinned"));
        }
        break;
    case K::deleteItem:
        if (selected)
            model_.deleteItem(*selected);
        break;
    case K::open:
        if (selected && model_.open(*selected, std::nullopt))
            window_.hide();
        break;
    case K::escape: escape(); break;
    case K::dismiss: window_.dismissPanel(); break;
    case K::quickPaste:
        if (command.position >= 1 && size_t(command.position) <= model_.items().size())
            pasteItem(model_.items()[size_t(command.position) - 1], false);
        break;
    }
}

void PanelCommands::closePreview()
{
    model_.setPreviewRequestedWhenReady(false);
    model_.setPresentation(PreviewPresentation::closed);
}

void PanelCommands::escape()
{
    // Peels one layer: the expanded card, the query, the preview, then the panel.
    if (model_.expandedIsVisible())
        window_.setExpanded(false);
    else if (!model_.query().isEmpty())
        model_.setQuery(QString());
    else if (model_.presentation() != PreviewPresentation::closed)
        closePreview();
    else
        window_.dismissPanel();
}

void PanelCommands::toggleExpanded()
{
    switch (model_.presentation()) {
    case PreviewPresentation::side: window_.setExpanded(true); break;
    case PreviewPresentation::expanded: window_.setExpanded(false); break;
    case PreviewPresentation::closed:
        model_.setPreview(true);
        // Expanding needs the side card laid out first; the window does nothing if it never opened.
        MainQueue::async(lifetime_.watch(), [this] { window_.setExpanded(true); });
        break;
    }
}

void PanelCommands::pasteItem(const ClipItem& item, bool plainText)
{
    const auto target = window_.pasteTarget();
    const uint64_t generation = ++pasteGeneration_;
    const Lifetime::Watch alive = lifetime_.watch();
    // The panel hides only once the clipboard holds the item: the focus change of the hide may make
    // another program take the clipboard first. A write that did not take leaves the panel up with the
    // notice.
    auto hidden = std::make_shared<bool>(false);
    model_.paste(
        item, target, plainText,
        [this, alive, hidden](bool pasted) {
            if (!pasted && alive && *hidden)
                window_.showAgain(); // with the notice, and the item on the clipboard
        },
        [this, alive, generation] { return alive && generation == pasteGeneration_; },
        [this, alive, hidden] {
            if (!alive)
                return;
            *hidden = true;
            window_.hide();
        });
}
