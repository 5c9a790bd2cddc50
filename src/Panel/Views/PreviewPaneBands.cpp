// PreviewPane: the header and footer bands, where their parts go and how they are drawn.
#include "Panel/Views/PreviewPane.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "Panel/Views/GlyphImages.h"
#include "Panel/Views/TemplateImage.h"
#include "Panel/Views/OpenButton.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/PreviewDetails.h"
#include "Platform/Fonts.h"

namespace {

// The kind and age line is smaller under a title than alone. Layout and painting must pass the
// same answer, or the width measured would not be that of the text drawn.
QFont kindFont(bool withTitle)
{
    return Fonts::ui(withTitle ? 11 : 12);
}

QFont noticeFont()
{
    return Fonts::ui(11);
}

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

const QString sourceMarkRow = QStringLiteral("preview-source-mark");

} // namespace

QFont PreviewPane::titleFont()
{
    return Fonts::ui(13, Fonts::Weight::Medium);
}

// Works from the right: the details button, then the notice or the hints, and the title column
// gets what is left. relayout() and paintFooter() both use it, so the button and the painted text
// agree.
PreviewPane::FooterLayout PreviewPane::footerLayout() const
{
    FooterLayout out;
    const QRectF footer = bands().footer;
    const double padding = PreviewPaneLayout::contentInset(input_.isExpanded);
    const double centreY = footer.center().y();
    const double side = DetailsButton::side;
    out.detailsButton = QRectF(footer.right() - padding - side, centreY - side / 2, side, side);

    // Between the kind-and-age column and what follows it: spacing, the flexible space, spacing.
    const double gap = footerSpacing + footerMinimumGap + footerSpacing;
    const auto title = footerTitle();
    // On a side card 420 wide the button starts at 420 - 16 - 28 = 376, which makes this 364.
    double right = out.detailsButton.left() - footerSpacing;
    if (const auto notice = trailingNotice()) {
        // The notice gives way first: the kind and age keep their natural width.
        const double kind = std::ceil(QFontMetricsF(kindFont(title.has_value())).horizontalAdvance(kindAndAge_));
        const double h = lineHeight(noticeFont());
        const double w = std::ceil(QFontMetricsF(noticeFont()).horizontalAdvance(*notice));
        // Take an expanded card 600 wide, with right at 540, a kind of 150 and a notice of 400.
        // The notice would start at 140 but is held at 20 + 150 + 32 = 202, and the column keeps
        // 202 - 32 - 20 = 150. The outer min stops the width from going negative when even that
        // leaves no room.
        const double left = std::min(right, std::max(footer.left() + padding + kind + gap, right - w));
        out.notice = QRectF(left, centreY - h / 2, right - left, h);
        right = left - gap;
    } else if (const auto hints = trailingHints(); !hints.empty()) {
        // Hints keep their natural size: laid out from the right.
        double x = right;
        // Walks backwards and inserts at the front, so the last hint ends at the right edge while
        // the list keeps its reading order.
        for (auto it = hints.rbegin(); it != hints.rend(); ++it) {
            const QSizeF size = it->size();
            x -= size.width();
            out.hints.insert(out.hints.begin(), {*it, QRectF(x, centreY - size.height() / 2, size.width(), size.height())});
            x -= hintSpacing;
        }
        // The loop also takes a spacing off after the leftmost hint; it is given back before the
        // gap is taken.
        right = x + hintSpacing - gap;
    } else {
        // One footerSpacing is already off, so only the other 20 of the 32 is taken.
        right -= gap - footerSpacing;
    }

    const double left = footer.left() + padding;
    const double width = std::max(0.0, right - left);
    const double kindHeight = lineHeight(kindFont(title.has_value()));
    const double titleHeight = title ? lineHeight(titleFont()) : 0;
    // The lines, 2 apart, are centred as one block: heights of 16 and 14 make 32, starting 16
    // above the centre.
    const double column = title ? titleHeight + 2 + kindHeight : kindHeight;
    double y = centreY - column / 2;
    if (title) {
        out.title = QRectF(left, y, width, titleHeight);
        y += titleHeight + 2;
    }
    out.kindAndAge = QRectF(left, y, width, kindHeight);
    return out;
}

PreviewPane::HeaderLayout PreviewPane::headerLayout() const
{
    HeaderLayout out;
    const QRectF header = bands().header;
    // Keeps the expanded padding even after isExpanded has turned false, so the header does not
    // shift sideways while it fades.
    const double padding = PreviewPaneLayout::contentInset(true);
    const double centreY = header.center().y();
    double left = header.left() + padding;
    const QSizeF mark = SourceMark::size(sourceMark_);
    // Without a mark the title starts at the padding itself, with no spacing before it.
    if (!mark.isEmpty()) {
        out.mark = QRectF(left, centreY - mark.height() / 2, mark.width(), mark.height());
        left = out.mark->right() + headerSpacing;
    }
    double right = header.right() - padding;
    if (chromeInput_.openOptions) {
        const QSizeF button = openButton_->sizeHint();
        out.openButton = QRectF(right - button.width(), centreY - button.height() / 2, button.width(), button.height());
        right = out.openButton->left() - titleMinimumGap;
    }
    const double h = lineHeight(titleFont());
    out.title = QRectF(left, centreY - h / 2, std::max(0.0, right - left), h);
    return out;
}

void PreviewPane::paintHeader(QPainter& painter)
{
    const HeaderLayout header = headerLayout();
    // The mark is the only part painted here; the title and the open button are child widgets that
    // draw themselves.
    if (!header.mark)
        return;
    std::optional<QImage> image;
    // Only a site icon needs a picture from images_, whose callback from the constructor repaints
    // the card.
    if (sourceMark_.kind == SourceMark::Content::Kind::siteIcon)
        image = images_->image(sourceMarkRow, sourceMark_.path,
            ThumbnailCache::Frame::drawn(header.mark->size(), painterDeviceScale(painter), false));
    SourceMark::paint(painter, *header.mark, sourceMark_, image, appearance_);
}

void PreviewPane::paintFooter(QPainter& painter)
{
    const FooterLayout l = footerLayout();
    painter.save();
    if (l.title) {
        const QFont font = titleFont();
        painter.setFont(font);
        painter.setPen(appearance_.level(Appearance::Level::Primary));
        // The text is drawn as a single line, so line breaks become spaces. Dereferencing is sound
        // because l.title is set only when footerTitle() has a value.
        const QString title = QString(*footerTitle()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter.drawText(QPointF(l.title->left(), centredBaseline(font, l.title->center().y())),
            QFontMetricsF(font).elidedText(title, Qt::ElideRight, l.title->width()));
    }
    const QFont kind = kindFont(l.title.has_value());
    painter.setFont(kind);
    painter.setPen(appearance_.level(Appearance::Level::Secondary));
    painter.drawText(QPointF(l.kindAndAge.left(), centredBaseline(kind, l.kindAndAge.center().y())),
        QFontMetricsF(kind).elidedText(kindAndAge_, Qt::ElideRight, l.kindAndAge.width()));

    // From here on only the notice or the hints are drawn, and they fade; the title and the kind
    // above belong to both cards and stay at full opacity.
    painter.setOpacity(chromeOpacity_);
    if (l.notice) {
        const QFont font = noticeFont();
        painter.setFont(font);
        painter.setPen(appearance_.level(Appearance::Level::Secondary));
        const QString notice = QString(*trailingNotice()).replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter.drawText(QPointF(l.notice->left(), centredBaseline(font, l.notice->center().y())),
            QFontMetricsF(font).elidedText(notice, Qt::ElideRight, l.notice->width()));
    }
    for (const auto& [hint, rect] : l.hints)
        paintKeyHint(painter, QPointF(rect.left(), rect.center().y()), hint, appearance_);
    painter.restore();
}
