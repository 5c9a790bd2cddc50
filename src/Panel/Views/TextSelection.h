#pragma once

#include <QPoint>
#include <QString>
#include <QStringView>
#include <utility>

class QWidget;

// What the panel's selectable texts do with what the user selects in them: offer it as the primary
// selection once it is made (select, then middle-click to paste, as everywhere on X11), copy it to the
// clipboard as Tavrix's own write (a piece of a clipping copied from the preview is no new clipping), and
// give it a context menu with Copy. Main thread only.
namespace TextSelection {

void offerAsPrimary(const QString& selected);
void copy(const QString& selected);
// The context menu for `selected` at `globalPos`; none when nothing is selected. It copies what was
// selected when it opened, does not block, and goes away with `owner`.
void showContextMenu(QWidget* owner, QPoint globalPos, const QString& selected);
// The word around `offset` in `text` as [start, end): what a double click selects.
std::pair<qsizetype, qsizetype> wordAt(QStringView text, qsizetype offset);

} // namespace TextSelection
