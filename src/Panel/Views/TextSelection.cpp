/*
 * Carries selected text to the clipboards and finds the word at an offset. The menu's action ends
 * in copy(), which writes through Pasteboard, while the primary selection goes straight to
 * QClipboard. An empty selection writes nothing and opens no menu.
 */
#include "Panel/Views/TextSelection.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "Platform/Pasteboard.h"
#include "Util/MainQueue.h"

namespace TextSelection {

void offerAsPrimary(const QString& selected)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (selected.isEmpty())
        return;
    // The primary selection is never captured: only the clipboard is.
    QClipboard* clipboard = QApplication::clipboard();
    // Only some platforms, such as X11, have a primary selection; elsewhere this does nothing.
    if (clipboard->supportsSelection())
        clipboard->setText(selected, QClipboard::Selection);
}

void copy(const QString& selected)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (selected.isEmpty())
        return;
    auto* contents = new QMimeData;
    contents->setText(selected);
    Pasteboard::general().write(contents);
}

void showContextMenu(QWidget* owner, QPoint globalPos, const QString& selected)
{
    if (selected.isEmpty())
        return;
    // Not exec(): a nested event loop here would let the card be destroyed under its own handler.
    auto* menu = new QMenu(owner);
    // popup() returns at once, so the menu has to delete itself on closing; if the owner goes
    // first, it takes the menu with it. The action holds its own copy of the text, so a selection
    // changed meanwhile does not alter what is copied.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QCoreApplication::translate("TextSelection", "Copy"), menu, [selected] { copy(selected); });
    menu->popup(globalPos);
}

std::pair<qsizetype, qsizetype> wordAt(QStringView text, qsizetype offset)
{
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text.data(), text.size());
    words.setPosition(offset);
    // In "one two", offset 5 steps back to 4. Offset 4 already starts a word and must stay, as
    // stepping back would reach 3, the end of "one".
    const qsizetype start = words.isAtBoundary() && (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
        ? offset
        : words.toPreviousBoundary();
    words.setPosition(offset);
    const qsizetype end = words.toNextBoundary();
    // At the end of the text there is no next boundary and the finder answers -1, so the text's
    // size stands in: offset 7 in "one two" gives 4 to 7.
    return {std::max<qsizetype>(0, start), end < 0 ? text.size() : end};
}

} // namespace TextSelection
