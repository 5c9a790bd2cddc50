/*
 * Composes the message for an empty list as one centred column: an optional mark, a title and an
 * optional hint. title() and hint() choose the texts from the same flags, layout() measures those
 * texts and places them, and paint() draws them into the rectangles it gets back. Since paint()
 * asks for the texts again, both steps must be given the same flags. Nothing is kept between
 * calls.
 */
#include "Panel/Views/PanelEmptyState.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <cmath>

#include "Panel/PanelModel.h"
#include "Panel/Views/BrandMark.h"
#include "Panel/Views/KeyHint.h"
#include "Panel/Views/PanelChrome.h"
#include "Platform/Fonts.h"

namespace PanelEmptyState {

namespace {

QFont titleFont()
{
    return Fonts::ui(13);
}

// Rounded up to whole pixels, so a fractional advance does not make the rectangle narrower than
// its text.
QSizeF textSize(const QString& text, const QFont& font)
{
    const QFontMetricsF m(font);
    return {std::ceil(m.horizontalAdvance(text)), std::ceil(m.height())};
}

} // namespace

// The order decides: a failed search wins over "No results", and any search wins over a repair.
// searchFailed has no effect while browsing. Only the presence of `repairing` is tested, so a
// repair that has kept 0 items so far still counts as one.
QString title(bool isSearching, std::optional<qint64> repairing, bool searchFailed)
{
    if (isSearching && searchFailed)
        return QCoreApplication::translate("PanelEmptyState", "The search failed");
    if (isSearching)
        return QCoreApplication::translate("PanelEmptyState", "No results");
    if (repairing)
        return PanelModel::repairingTitle();
    return QCoreApplication::translate("PanelEmptyState", "Nothing yet");
}

std::optional<QString> hint(bool isSearching, std::optional<qint64> repairing)
{
    // The footer, which says so otherwise, is not shown with an empty list.
    if (isSearching)
        return repairing ? std::optional<QString>(PanelModel::repairLine(*repairing)) : std::nullopt;
    if (repairing)
        return PanelModel::repairedSoFar(*repairing);
    return QCoreApplication::translate("PanelEmptyState", "Copy something and it will appear here.");
}

Layout layout(const QRectF& area, bool isSearching, std::optional<qint64> repairing, bool searchFailed)
{
    // A missing product mark takes no room, and no spacing either.
    const QSizeF mark = isSearching ? QSizeF() : BrandMark{markHeight}.size();
    const QSizeF titleSize = textSize(title(isSearching, repairing, searchFailed), titleFont());
    const auto hintText = hint(isSearching, repairing);
    const QSizeF hintSize = hintText ? textSize(*hintText, panelCaptionFont()) : QSizeF();

    // The total height is needed before anything is placed, because the column is centred as a
    // whole. With a mark of 30, a title of 16 and a hint of 14 it is 16 + 4 + 14 + 30 + 12 = 76,
    // so the column starts 38 above the centre.
    double height = titleSize.height();
    if (hintText)
        height += textSpacing + hintSize.height();
    if (!mark.isEmpty())
        height += mark.height() + spacing;

    Layout out;
    double y = area.center().y() - height / 2;
    const double cx = area.center().x();
    if (!mark.isEmpty()) {
        out.mark = QRectF(cx - mark.width() / 2, y, mark.width(), mark.height());
        y += mark.height() + spacing;
    }
    out.title = QRectF(cx - titleSize.width() / 2, y, titleSize.width(), titleSize.height());
    y += titleSize.height() + textSpacing;
    if (hintText)
        out.hint = QRectF(cx - hintSize.width() / 2, y, hintSize.width(), hintSize.height());
    return out;
}

void paint(QPainter& painter, const QRectF& area, bool isSearching, const Appearance& appearance,
    std::optional<qint64> repairing, bool searchFailed)
{
    const Layout l = layout(area, isSearching, repairing, searchFailed);
    painter.save();
    if (l.mark)
        paintBrandMark(painter, *l.mark, BrandMark{markHeight}, brandMarkColor(appearance));
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(appearance.level(Appearance::Level::Secondary));
    painter.drawText(QPointF(l.title.left(), centredBaseline(font, l.title.center().y())), title(isSearching, repairing, searchFailed));
    // layout() sets this rectangle only when hint() returns a text for the same arguments, which
    // is what makes the dereference below valid.
    if (l.hint) {
        const QFont caption = panelCaptionFont();
        painter.setFont(caption);
        painter.setPen(panelCaptionColor(appearance));
        painter.drawText(QPointF(l.hint->left(), centredBaseline(caption, l.hint->center().y())), *hint(isSearching, repairing));
    }
    painter.restore();
}

} // namespace PanelEmptyState
