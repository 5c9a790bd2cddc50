#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "Panel/Views/KeyHint.h"
#include "Panel/PreviewPresentation.h"
#include "Platform/Appearance.h"

class PanelModel;

// The strip under the list: the notice or the key hints on the left, the number of items on the right.
// Drawn from the model's state; shown only while the list has items.
namespace PanelFooter {

inline constexpr double height = 26;
inline constexpr double padding = 16;
inline constexpr double spacing = 14;
inline constexpr double minimumGap = 12;

// What the footer reads of the panel.
struct State {
    std::optional<QString> notice;
    PreviewPresentation presentation = PreviewPresentation::closed;
    bool isTyping = true;
    bool expansionIsUseful = false; // a selected item exists and the expanded card shows more of it
    size_t itemCount = 0;
    QString query;
};

State state(const PanelModel& model);

// The hints for a state without a notice.
std::vector<KeyHint> footerHints(PreviewPresentation presentation, bool isTyping, bool expansionIsUseful);
// "37 items", "1 item", "1 found"; empty for no items. A blank query counts as browsing.
QString countText(size_t count, const QString& query);

struct Layout {
    std::optional<QRectF> notice;         // the notice's line, elided to fit
    std::vector<std::pair<KeyHint, QRectF>> hints;
    QRectF count;                         // right-aligned; its right edge never moves
};
Layout layout(const QRectF& footer, const State& state);

void paintFooter(QPainter& painter, const QRectF& footer, const State& state, const Appearance& appearance);

// Text whose digits each take the width of the widest digit, so a changing number does not shift.
double tabularWidth(const QString& text, const QFont& font);
void paintTabularText(QPainter& painter, const QPointF& baselineStart, const QString& text, const QFont& font);

} // namespace PanelFooter
