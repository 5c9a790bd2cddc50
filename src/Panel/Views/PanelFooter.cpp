/*
 * Takes a snapshot of the model with state() and works from that alone afterwards: layout() places
 * the parts and paintFooter() draws them. The count is measured first and pinned to the right; the
 * notice gets what remains on the left, or the key hints start there. Digits are measured and
 * drawn in cells of equal width, so tabularWidth and paintTabularText have to follow the same cell
 * rule.
 */
#include "Panel/Views/PanelFooter.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Panel/Views/PanelChrome.h"
#include "Panel/PanelMetrics.h"
#include "Panel/PanelModel.h"
#include "Platform/Fonts.h"
#include "Platform/KeyGlyphs.h"

namespace PanelFooter {

namespace {

QFont noticeFont()
{
    return Fonts::ui(11, Fonts::Weight::Regular);
}

// Measures all ten digits, since a font may give them different widths; the widest one sets the
// cell for every digit.
double digitCell(const QFontMetricsF& m)
{
    double widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, m.horizontalAdvance(QChar(d)));
    return widest;
}

} // namespace

// One notice is shown at a time, by rank: the model's own notice, then the repair notice, then the
// one for paused capture. A lower one appears only once those above it are gone.
State state(const PanelModel& model)
{
    State s;
    s.notice = model.notice() ? model.notice() : model.repairNotice();
    if (!s.notice && model.capturePaused())
        s.notice = PanelModel::capturePausedNotice();
    s.presentation = model.presentation();
    s.isTyping = model.isTyping();
    const std::optional<ClipItem> selected = model.selectedItem();
    s.expansionIsUseful = selected && PanelMetrics::expansionIsUseful(*selected);
    s.itemCount = model.items().size();
    s.query = model.query();
    return s;
}

// An open preview offers expanding and going back, a closed one offers opening it. While typing,
// the expand hint names the command key with Y instead of the space key, and the back hint is left
// out.
std::vector<KeyHint> footerHints(PreviewPresentation presentation, bool isTyping, bool expansionIsUseful)
{
    std::vector<KeyHint> hints;
    if (presentation != PreviewPresentation::closed) {
        if (expansionIsUseful)
            hints.push_back({isTyping ? KeyGlyphs::command(QStringLiteral("Y")) : KeyGlyphs::space, QObject::tr("Expand")});
        if (!isTyping)
            hints.push_back({KeyGlyphs::left, QObject::tr("Back")});
    } else {
        hints.push_back({KeyGlyphs::right, QObject::tr("Preview")});
    }
    hints.push_back({KeyGlyphs::upDown, QObject::tr("Navigate")});
    hints.push_back({KeyGlyphs::returnKey, QObject::tr("Paste")});
    return hints;
}

// The count is capped at the largest int before the conversion, as the plural form of tr() takes
// an int and a larger size_t would not fit.
QString countText(size_t count, const QString& query)
{
    if (count == 0)
        return {};
    // %n is plain decimal: the locale would group thousands ("1,234").
    const int n = int(std::min<size_t>(count, size_t(std::numeric_limits<int>::max())));
    if (!query.trimmed().isEmpty())
        return QObject::tr("%n found", nullptr, n);
    return QObject::tr("%n item(s)", nullptr, n);
}

Layout layout(const QRectF& footer, const State& state)
{
    Layout out;
    const QString count = countText(state.itemCount, state.query);
    const QFont font = panelCaptionFont();
    const double countWidth = std::ceil(tabularWidth(count, font));
    const double lineHeight = std::ceil(QFontMetricsF(font).height());
    const double centreY = footer.center().y();
    // In a footer 400 wide starting at 0, a count 50 wide spans 334 to 384. The left part then
    // ends at 334 - 12 = 322, which leaves a notice 322 - 16 = 306.
    out.count = QRectF(footer.right() - padding - countWidth, centreY - lineHeight / 2, countWidth, lineHeight);

    const double left = footer.left() + padding;
    const double limit = out.count.left() - minimumGap;
    if (state.notice) {
        const double h = std::ceil(QFontMetricsF(noticeFont()).height());
        // In a very narrow footer the limit can lie left of the start; the width then becomes 0
        // instead of negative.
        out.notice = QRectF(left, centreY - h / 2, std::max(0.0, limit - left), h);
        return out;
    }
    double x = left;
    for (const KeyHint& hint : footerHints(state.presentation, state.isTyping, state.expansionIsUseful)) {
        const QSizeF size = hint.size();
        out.hints.push_back({hint, QRectF(x, centreY - size.height() / 2, size.width(), size.height())});
        x += size.width() + spacing;
    }
    return out;
}

double tabularWidth(const QString& text, const QFont& font)
{
    const QFontMetricsF m(font);
    const double cell = digitCell(m);
    double width = 0;
    for (QChar c : text)
        width += c.isDigit() ? cell : m.horizontalAdvance(c);
    return width;
}

// For "12 items" the two digits are drawn in their own cells and the last flush draws " items" as
// one run. The caller sets the pen; only the font is set here.
void paintTabularText(QPainter& painter, const QPointF& baselineStart, const QString& text, const QFont& font)
{
    const QFontMetricsF m(font);
    const double cell = digitCell(m);
    painter.setFont(font);
    double x = baselineStart.x();
    qsizetype runStart = 0;
    // Runs of other characters are drawn whole (kerning, shaping); digits one by one, centred in their cells.
    auto flush = [&](qsizetype end) {
        if (end > runStart) {
            const QString run = text.mid(runStart, end - runStart);
            painter.drawText(QPointF(x, baselineStart.y()), run);
            x += m.horizontalAdvance(run);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit())
            continue;
        // The pending run must be drawn first, because it moves x to the left edge of this digit's
        // cell.
        flush(i);
        painter.drawText(QPointF(x + (cell - m.horizontalAdvance(text[i])) / 2, baselineStart.y()), QString(text[i]));
        x += cell;
        runStart = i + 1;
    }
    // Draws what follows the last digit, or the whole text if it has no digits.
    flush(text.size());
}

void paintFooter(QPainter& painter, const QRectF& footer, const State& state, const Appearance& appearance)
{
    const Layout l = layout(footer, state);
    painter.save();
    if (l.notice) {
        const QFont font = noticeFont();
        painter.setFont(font);
        painter.setPen(panelCaptionColor(appearance));
        // Line breaks become spaces before eliding, so that a notice of several lines is measured
        // and cut as the single line there is room for.
        const QString line = QFontMetricsF(font).elidedText(QString(*state.notice).replace(QLatin1Char('\n'), QLatin1Char(' ')),
            Qt::ElideRight, l.notice->width());
        painter.drawText(QPointF(l.notice->left(), centredBaseline(font, l.notice->center().y())), line);
    }
    for (const auto& [hint, rect] : l.hints)
        paintKeyHint(painter, QPointF(rect.left(), rect.center().y()), hint, appearance);
    const QFont font = panelCaptionFont();
    painter.setPen(panelCaptionColor(appearance));
    paintTabularText(painter, QPointF(l.count.left(), centredBaseline(font, l.count.center().y())),
        countText(state.itemCount, state.query), font);
    painter.restore();
}

} // namespace PanelFooter
