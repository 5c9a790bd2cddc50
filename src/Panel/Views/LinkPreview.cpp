/*
 * Works out the text, line limits and rectangles for a link's preview without painting anything.
 * layout stacks the parts downwards with a running y, taking the banner height from bannerBox, the
 * title arrangement from titleBlock and text heights from TextBlock with the styles defined here.
 * Whatever paints at these rectangles needs the same strings and styles, or the measured heights
 * no longer match. The results depend on isVisible, isExpanded and the item, so a change to these
 * needs a new layout.
 */
#include "Panel/Views/LinkPreview.h"

#include <QFontMetricsF>
#include <QUrl>
#include <cmath>

#include "Model/MetadataKeys.h"
#include "Panel/LinkImageAspect.h"
#include "Panel/Views/RowTitle.h"
#include "Platform/Fonts.h"

std::optional<QString> LinkPreview::linkAddress(const ClipItem& item)
{
    return RowTitle::linkAddress(item);
}

std::optional<QString> LinkPreview::metadata(const ClipItem& item, const QString& key)
{
    auto it = item.metadata.find(key);
    if (it == item.metadata.end())
        return std::nullopt;
    return it->second;
}

// Whitespace-only text counts as absent, which lets siteLabel go on to its next source and drops
// an empty description.
std::optional<QString> LinkPreview::cleaned(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString t = trimmed(*text);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QString LinkPreview::siteLabel(const ClipItem& item)
{
    if (auto name = cleaned(metadata(item, MetadataKeys::siteName)))
        return *name;
    if (auto domain = cleaned(item.source.domain))
        return *domain;
    if (auto address = linkAddress(item)) {
        // Strict parsing turns a malformed address into an invalid URL, so it ends at the generic
        // label instead of a guessed host.
        const QUrl url(*address, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            return url.host();
    }
    return QObject::tr("Link");
}

bool LinkPreview::sameLabel(const QString& a, const QString& b)
{
    auto folded = [](const QString& s) {
        QString out;
        // Decomposition splits an accented letter into its base and a combining mark, so skipping
        // the marks leaves the bare letter.
        for (QChar c : s.normalized(QString::NormalizationForm_D))
            if (c.category() != QChar::Mark_NonSpacing)
                out += c;
        return out.toCaseFolded();
    };
    return folded(a) == folded(b);
}

double LinkPreview::referenceWidth(bool isExpanded)
{
    return isExpanded ? 680 : 388;
}

double LinkPreview::largestBannerHeight(bool isExpanded)
{
    return isExpanded ? 440 : 210;
}

LinkPreview::Banner LinkPreview::bannerBox(double aspect, bool isExpanded)
{
    const double ceiling = largestBannerHeight(isExpanded);
    // Written as a negation so that NaN, which fails the comparison, is caught along with zero and
    // negatives.
    if (!(aspect > 0) || !std::isfinite(aspect))
        return {ceiling, ContentMode::fit};
    // On the side card, aspect 2 gives 388 / 2 = 194 and fills; aspect 5 gives 77.6 and is raised
    // to 96; aspect 1 gives 388 and is cut to 210. The fixed reference width keeps the height the
    // same whatever width layout gets.
    const double h = referenceWidth(isExpanded) / aspect;
    if (h < smallestBanner)
        return {smallestBanner, ContentMode::fit};
    if (h > ceiling)
        return {ceiling, ContentMode::fit};
    return {h, ContentMode::fill};
}

int LinkPreview::descriptionLines(bool isExpanded, bool hasBanner)
{
    return !isExpanded && hasBanner ? 4 : 8;
}

LinkPreview::TitleBlock LinkPreview::titleBlock(const ClipItem& item, bool isExpanded, bool hasBanner)
{
    const QString title = item.displayTitle();
    const QString label = siteLabel(item);
    if (sameLabel(title, label))
        return {true, label, title, 1};
    // Without a banner the title has 4 lines; with one, 3 expanded and 2 on the side card.
    return {false, label, title, hasBanner ? (isExpanded ? 3 : 2) : 4};
}

bool LinkPreview::hasBanner() const
{
    return isVisible && item.thumbnailPath.has_value();
}

std::optional<QString> LinkPreview::description() const
{
    return cleaned(metadata(item, MetadataKeys::description));
}

std::optional<QString> LinkPreview::address() const
{
    if (isExpanded)
        return std::nullopt;
    return linkAddress(item);
}

std::optional<QString> LinkPreview::faviconPath() const
{
    if (!isVisible)
        return std::nullopt;
    auto path = metadata(item, MetadataKeys::faviconPath);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

TextBlock::Style LinkPreview::titleStyle(int lines)
{
    return {Fonts::ui(17, Fonts::Weight::Semibold), lines, TextBlock::Elision::end, 0};
}

TextBlock::Style LinkPreview::siteLabelStyle()
{
    return {Fonts::ui(11, Fonts::Weight::Medium), 1, TextBlock::Elision::end, 0};
}

TextBlock::Style LinkPreview::descriptionStyle(int lines)
{
    return {Fonts::ui(13, Fonts::Weight::Regular), lines, TextBlock::Elision::end, descriptionLineSpacing};
}

TextBlock::Style LinkPreview::addressStyle()
{
    return {Fonts::ui(11, Fonts::Weight::Regular), 1, TextBlock::Elision::middle, 0};
}

LinkPreview::Layout LinkPreview::layout(double width) const
{
    Layout out;
    double y = 0;
    const bool banner = hasBanner();
    if (banner) {
        const Banner box = bannerBox(LinkImageAspect::of(item), isExpanded);
        out.banner = QRectF(0, 0, width, box.height);
        y = box.height + rowSpacing;
    }
    const TitleBlock block = titleBlock(item, isExpanded, banner);
    const double textX = siteIconSide + siteRowSpacing;
    if (block.sharesRow) {
        const double titleHeight = TextBlock::measureHeight(block.title, titleStyle(1), width - textX);
        // A 21-high title makes a 21-high row and puts the 16-high icon 2.5 below its top.
        // siteLabel stays unset, since the title already says it.
        const double row = std::max(siteIconSide, titleHeight);
        out.siteIcon = QRectF(0, y + (row - siteIconSide) / 2, siteIconSide, siteIconSide);
        out.title = QRectF(textX, y + (row - titleHeight) / 2, width - textX, titleHeight);
        y += row;
    } else {
        const double labelHeight = TextBlock::measureHeight(block.siteLabel, siteLabelStyle(), width - textX);
        const double row = std::max(siteIconSide, labelHeight);
        out.siteIcon = QRectF(0, y + (row - siteIconSide) / 2, siteIconSide, siteIconSide);
        out.siteLabel = QRectF(textX, y + (row - labelHeight) / 2, width - textX, labelHeight);
        // From here the title starts below the icon at the full width, no longer indented by
        // textX.
        y += row + titleSpacing;
        const double titleHeight = TextBlock::measureHeight(block.title, titleStyle(block.titleLines), width);
        out.title = QRectF(0, y, width, titleHeight);
        y += titleHeight;
    }
    if (auto text = description()) {
        // Optional text parts add their gap before themselves, here 6 + 2 = 8, so a missing part
        // leaves no space and the height has no trailing gap.
        y += titleSpacing + descriptionGap;
        const TextBlock::Style style = descriptionStyle(descriptionLines(isExpanded, banner));
        const double h = TextBlock::measureHeight(*text, style, width);
        out.description = QRectF(0, y, width, h);
        y += h;
    }
    if (auto shown = address()) {
        y += textSpacing;
        const double h = TextBlock::measureHeight(*shown, addressStyle(), width);
        out.address = QRectF(0, y, width, h);
        y += h;
    }
    out.height = y;
    return out;
}
