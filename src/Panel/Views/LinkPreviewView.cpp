/*
 * Turns a LinkPreview into three child text widgets plus a banner, site icon and site line painted
 * by the view itself. A new preview is stored first, then its texts, styles, geometry and picture
 * paths follow from it in that order. The computed layout is kept in layout_, which painting reads
 * without recomputing, so a change of width or preview has to pass through relayout. The two
 * picture requests report back through onChange, which only schedules a repaint, and the next
 * paint picks up whatever image they hold.
 */
#include "Panel/Views/LinkPreviewView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "Model/MetadataKeys.h"
#include "Panel/Views/Color.h"
#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/KeyHint.h"
#include "Panel/LinkImageAspect.h"
#include "Panel/Views/RoundedShape.h"
#include "Panel/Views/SelectableText.h"
#include "Panel/ThumbnailCache.h"
#include "Panel/ThumbnailRequests.h"

namespace {

constexpr double bannerRadius = 8;
constexpr double bannerOutlineOpacity = 0.07;
constexpr double iconRadius = 4;
constexpr double iconOutlineOpacity = 0.08;
constexpr double symbolBackdropOpacity = 0.06;

QColor primaryAt(const Appearance& a, double opacity)
{
    // The opacity multiplies the colour's own alpha instead of replacing it: a primary colour at
    // alpha 0.5 with opacity 0.08 ends at 0.04.
    QColor c = a.level(Appearance::Level::Primary);
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// A text's frame on whole pixels: moved to the nearest, never shortened.
QRect snapped(const QRectF& rect)
{
    // A frame at left 10.6 with width 99.2 becomes left 11 and width 100. Rounding the width down
    // could leave the text too little room and make it wrap or elide differently from the measured
    // layout.
    return QRect(int(std::lround(rect.left())), int(std::lround(rect.top())), int(std::ceil(rect.width())),
        int(std::ceil(rect.height())));
}

void outlineInside(QPainter& p, const QRectF& rect, double radius, const QColor& colour)
{
    // A pen one unit wide is centred on its path, half to each side. The inset of 0.5 therefore
    // keeps the whole line within rect.
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(RoundedShape::insetContinuousRoundedRect(rect, radius, 0.5));
}

} // namespace

LinkPreviewView::LinkPreviewView(QWidget* parent) : LinkPreviewView(ThumbnailCache::shared(), parent) {}

LinkPreviewView::LinkPreviewView(ThumbnailCache& cache, QWidget* parent)
    : QWidget(parent),
      cache_(cache),
      title_(new SelectableText(this)),
      description_(new SelectableText(this)),
      address_(new SelectableText(this)),
      banner_(std::make_unique<ThumbnailRequests>(cache)),
      favicon_(std::make_unique<ThumbnailRequests>(cache))
{
    // Images can arrive after the paint that wanted them, so a change asks for another paint.
    // Geometry stays as it is, because the layout comes from the preview and not from the loaded
    // image.
    banner_->onChange = [this] { update(); };
    favicon_->onChange = [this] { update(); };
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyStyles();
}

// Defaulted here, where ThumbnailRequests is a complete type. The header only declares it, and
// unique_ptr needs the full type to delete it.
LinkPreviewView::~LinkPreviewView() = default;

void LinkPreviewView::setPreview(const LinkPreview& preview)
{
    // Stored before anything else, since applyStyles, relayout and requestPictures all read
    // preview_ and not the argument.
    preview_ = preview;
    const LinkPreview::TitleBlock block = LinkPreview::titleBlock(preview.item, preview.isExpanded, preview.hasBanner());
    title_->setText(block.title);
    description_->setText(preview.description().value_or(QString()));
    address_->setText(preview.address().value_or(QString()));
    applyStyles();
    // Trimming drops the line breaks that empty parts leave at either end. With only a title, the
    // joined text is a break, the title and two breaks, and just the title remains. An empty part
    // in the middle still leaves a blank line.
    setAccessibleName(QStringList{block.siteLabel, block.title, description_->text(), address_->text()}.join('\n').trimmed());
    relayout();
    requestPictures();
}

void LinkPreviewView::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    applyStyles();
    update();
}

void LinkPreviewView::applyStyles()
{
    const bool banner = preview_.hasBanner();
    const LinkPreview::TitleBlock block = LinkPreview::titleBlock(preview_.item, preview_.isExpanded, banner);
    // The number of title and description lines depends on the expanded state and on the banner,
    // so the styles are set again for each preview, not just when the colours change.
    title_->setTextStyle(LinkPreview::titleStyle(block.titleLines));
    description_->setTextStyle(LinkPreview::descriptionStyle(LinkPreview::descriptionLines(preview_.isExpanded, banner)));
    address_->setTextStyle(LinkPreview::addressStyle());
    title_->setColor(appearance_.level(Appearance::Level::Primary));
    description_->setColor(appearance_.level(Appearance::Level::Secondary));
    address_->setColor(appearance_.level(Appearance::Level::Tertiary));
    for (SelectableText* t : {title_, description_, address_})
        t->setSelectionColors(appearance_.selectedContentBackground, appearance_.alternateSelectedControlText);
}

void LinkPreviewView::requestPictures()
{
    // A hidden layer (the card shows another kind) loads nothing.
    const std::optional<QString> bannerPath = preview_.hasBanner() ? preview_.item.thumbnailPath : std::nullopt;
    // Without a banner no path is handed over, so the request does not stay on the previous link's
    // picture.
    const std::optional<QString> iconPath = preview_.faviconPath();
    banner_->setPaths(bannerPath, std::nullopt);
    favicon_->setPaths(iconPath, std::nullopt);
}

void LinkPreviewView::relayout()
{
    // layout_ stays as it was in this case. resizeEvent calls relayout again, so a preview set
    // before the first real width is still laid out.
    if (width() <= 0)
        return; // laid out when it gets its width
    layout_ = preview_.layout(width());
    title_->setGeometry(snapped(layout_.title));
    // The layout decides whether description and address appear: a missing rectangle hides the
    // widget, and its old geometry is left alone because nothing shows it.
    auto place = [](SelectableText* text, const std::optional<QRectF>& rect) {
        text->setVisible(rect.has_value());
        if (rect)
            text->setGeometry(snapped(*rect));
    };
    place(description_, layout_.description);
    place(address_, layout_.address);
    const double scale = devicePixelRatioF();
    if (layout_.banner) {
        // The fill mode is taken from the same bannerBox call that paintEvent uses. The two have
        // to agree, or the picture would be requested for one way of drawing and drawn in another.
        const bool fills = LinkPreview::bannerBox(LinkImageAspect::of(preview_.item), preview_.isExpanded).mode == ContentMode::fill;
        banner_->setFrame(ThumbnailCache::Frame::drawn(layout_.banner->size(), scale, fills));
    }
    favicon_->setFrame(ThumbnailCache::Frame::drawn(layout_.siteIcon.size(), scale, false));
    // The height follows from the content, so the parent layout must ask for the size again, even
    // when the width is unchanged.
    updateGeometry();
    update();
}

int LinkPreviewView::heightForWidth(int width) const
{
    // Computed afresh for the width asked about, which may differ from the current one, so layout_
    // is neither used nor changed. A height of 120.2 gives 121, so the last row is not cut off.
    return int(std::ceil(preview_.layout(width).height));
}

QSize LinkPreviewView::sizeHint() const
{
    // A width of 0 or 1 counts as not laid out yet, and the reference width for the expanded state
    // stands in for it.
    const int w = width() > 1 ? width() : int(LinkPreview::referenceWidth(preview_.isExpanded));
    return {w, heightForWidth(w)};
}

void LinkPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LinkPreviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    banner_->load();
    favicon_->load();
}

void LinkPreviewView::paintEvent(QPaintEvent*)
{
    // Runs before the painter is opened and covers pictures released since the last show, for
    // which showEvent alone would not be enough.
    for (ThumbnailRequests* picture : {banner_.get(), favicon_.get()}) {
        if (picture->needsLoad())
            picture->load(); // let go while it was not drawn
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance& a = appearance_;
    if (layout_.banner) {
        const QRectF box = *layout_.banner;
        const LinkPreview::Banner banner = LinkPreview::bannerBox(LinkImageAspect::of(preview_.item), preview_.isExpanded);
        const auto tint = Color::fromHex(LinkPreview::metadata(preview_.item, MetadataKeys::tint).value_or(QString()));
        // The clip rounds the picture's corners. It is lifted again before the outline, so that
        // the clip edge does not cut into the thin line.
        p.save();
        p.setClipPath(RoundedShape::continuousRoundedRect(box, bannerRadius));
        paintThumbnail(p, box, banner_->image(), banner.mode, tint ? std::optional<QColor>(tint->toQColor()) : std::nullopt, a);
        p.restore();
        outlineInside(p, box, bannerRadius, primaryAt(a, bannerOutlineOpacity));
    }
    const QRectF icon = layout_.siteIcon;
    // The test is for a path, not for a loaded image: a favicon that is still on its way is drawn
    // through paintThumbnail, and the link glyph appears only for links without an icon path.
    if (preview_.faviconPath()) {
        p.save();
        p.setClipPath(RoundedShape::continuousRoundedRect(icon, iconRadius));
        paintThumbnail(p, icon, favicon_->image(), ContentMode::fit, std::nullopt, a);
        p.restore();
        outlineInside(p, icon, iconRadius, primaryAt(a, iconOutlineOpacity));
    } else {
        p.fillPath(RoundedShape::continuousRoundedRect(icon, iconRadius), primaryAt(a, symbolBackdropOpacity));
        paintGlyph(p, icon, u"link", 10, GlyphWeight::Semibold, a.level(Appearance::Level::Secondary));
    }
    if (layout_.siteLabel) {
        const TextBlock::Style style = LinkPreview::siteLabelStyle();
        const QString label = LinkPreview::titleBlock(preview_.item, preview_.isExpanded, preview_.hasBanner()).siteLabel;
        p.setFont(style.font);
        p.setPen(a.level(Appearance::Level::Secondary));
        // The label is cut with an ellipsis to the width the layout gave it, because drawText at a
        // point neither wraps nor clips. That point is the baseline, hence the conversion from the
        // rectangle's centre.
        const QString line = QFontMetricsF(style.font).elidedText(label, Qt::ElideRight, layout_.siteLabel->width());
        p.drawText(QPointF(layout_.siteLabel->left(), centredBaseline(style.font, layout_.siteLabel->center().y())), line);
    }
}
