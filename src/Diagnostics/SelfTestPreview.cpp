// The preview's geometry in numbers: how a link's picture is boxed, and where and how large the
// expanded card is for every kind of item and screen.
#include "Diagnostics/SelfTest.h"

#include <QRectF>
#include <cmath>

#include "Model/ClipItem.h"
#include "Model/MetadataKeys.h"
#include "Panel/Views/LinkPreview.h"
#include "Panel/PanelMetrics.h"
#include "Panel/Views/PreviewPaneLayout.h"
#include "Panel/Views/ThumbnailPaint.h"
#include "Util/WallClock.h"

namespace SelfTest {

namespace {

// Smallest size an expanded card may have, compared exactly further down. Only the width also
// feeds the art checks, where taking off 32 leaves 388.
constexpr double sideCardWidth = 420;
constexpr double sideCardHeight = 456;
// The card that the expanded preview opens over. Its centre is (290, 218), half of 580 by 436, and
// the centring checks write those two numbers out, so a change here has to reach them too.
const QSizeF listCard(580, 436);

// Gives the item a fresh id and one clock reading for both timestamps. Text left out stays absent,
// which is not the same as an empty string.
ClipItem fixture(ItemKind kind, std::optional<QString> text = {}, std::map<QString, QString> metadata = {})
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = kind;
    item.createdAt = item.updatedAt = WallClock::now();
    item.text = std::move(text);
    item.metadata = std::move(metadata);
    return item;
}

// The checks pick items by position: 1 and 2 are the large screenshots, 3 the 64-pixel image, 5
// the short note and 10 the colour. Add new items at the end, because one inserted earlier shifts
// those numbers and the three assignments below.
std::vector<ClipItem> expandedFixture()
{
    const QString sentence = QStringLiteral("A sentence that goes on for a while. ").repeated(40);
    QStringList code;
    for (int i = 0; i < 200; ++i)
        code << QStringLiteral("let line%1 = %1").arg(i);
    const QString address = QStringLiteral("https://preview.example.com/article");
    std::vector<ClipItem> items = {
        fixture(ItemKind::image, {}, {{MetadataKeys::width, "1000"}, {MetadataKeys::height, "1000"}}),
        fixture(ItemKind::screenshot, {}, {{MetadataKeys::width, "3024"}, {MetadataKeys::height, "1964"}}),
        fixture(ItemKind::screenshot, {}, {{MetadataKeys::width, "1170"}, {MetadataKeys::height, "2532"}}),
        fixture(ItemKind::image, {}, {{MetadataKeys::width, "64"}, {MetadataKeys::height, "64"}}),
        fixture(ItemKind::image),
        fixture(ItemKind::text, QStringLiteral("short")),
        fixture(ItemKind::text, sentence),
        fixture(ItemKind::code, code.join(QLatin1Char('\n'))),
        fixture(ItemKind::link, address, {{MetadataKeys::imageAspect, "1.0000"}, {MetadataKeys::description, sentence}}),
        fixture(ItemKind::link, address),
        fixture(ItemKind::color, QStringLiteral("#FF8800")),
        fixture(ItemKind::file),
        fixture(ItemKind::app),
    };
    // Item 8 is the link with a picture: a stored aspect, a description and this path. Item 9 has
    // the same address and none of these, so both forms of a link card get measured.
    items[8].thumbnailPath = QStringLiteral("x.png");
    items[11].fileName = QStringLiteral("Report.pdf");
    items[12].fileName = QStringLiteral("Notes.app");
    return items;
}

// Usable screen areas with the list card's top-left corner as the origin, hence the negative
// starts. This one runs from -646 to 1226 across and from -140 to 860 down.
const QRectF screenA(-646, -140, 1872, 1000);
const QRectF screenB(-442, -120.4, 1464, 860);
// The tight case. It ends at 447.2, so a card of the minimum height 456, centred on 218, reaches
// from -10 to 446 and just fits.
const QRectF screenC(-260, -72.8, 1100, 520);

bool fills(double aspect) { return LinkPreview::bannerBox(aspect, false).mode == ContentMode::fill; }
double height(double aspect) { return LinkPreview::bannerBox(aspect, false).height; }

} // namespace

void previewArtChecks()
{
    heading(QStringLiteral("Preview art"));
    // 420 - 32 = 388, the width that the heights below are worked out from.
    expect(LinkPreview::referenceWidth(false) == sideCardWidth - 32, QStringLiteral("art spans the card between its gutters"));
    // 388 / 1.91 is about 203.1, between the floor of 96 and the ceiling of 210, so neither limit
    // applies and the box has the picture's own shape.
    expect(std::abs(height(1.91) - 388 / 1.91) < 1e-9, QStringLiteral("1.91:1 art is drawn at its true ratio"));
    expect(height(1.91) < 210, QStringLiteral("and lands under the ceiling"));
    expect(fills(1.91), QStringLiteral("so it fills its box exactly"));
    // At full width a square would be 388 tall. The box stops at 210, its shape no longer matches
    // the picture, and filling it would crop, so the mode has to change as well.
    expect(height(1) == 210, QStringLiteral("a square logo is capped at the ceiling"));
    expect(!fills(1), QStringLiteral("and is fitted inside the box rather than cropped in half"));
    expect(height(0.6) == 210, QStringLiteral("taller-than-wide art is capped too"));
    // 388 / 6 is about 64.7, which is raised to 96. The box is now taller than the picture, so
    // filling it would enlarge the picture and cut its sides.
    expect(height(6) == 96, QStringLiteral("a wide thin banner is floored"));
    expect(!fills(6), QStringLiteral("and is fitted, not blown up to fill the box"));
    // Zero, a negative ratio and NaN all have to give the ceiling. NaN needs its own case because
    // ordered comparisons with it are false, so a plain range test can let it through.
    expect(height(0) == 210 && height(-1) == 210 && height(std::nan("")) == 210,
        QStringLiteral("a nonsense aspect falls back to the box rather than dividing by zero"));
    expect(!fills(0) && !fills(-1), QStringLiteral("and is not claimed to fill it"));
    bool inside = true;
    for (int i = 0;; ++i) {
        // Sweeps the ratios 0.1, 0.2 and so on up to 29.9. Each one is computed from the counter
        // with a single rounding, so errors don't pile up as they would with repeated addition.
        const double aspect = std::fma(0.1, double(i), 0.1);
        if (aspect >= 30)
            break;
        if (height(aspect) < 96 || height(aspect) > 210) {
            inside = false;
            break;
        }
    }
    expect(inside, QStringLiteral("art of every shape stays inside the card"));
}

void expandedPreviewChecks()
{
    heading(QStringLiteral("Expanded preview"));
    const std::vector<ClipItem> items = expandedFixture();
    const QRectF screens[] = {screenA, screenB, screenC};
    const auto rect = [](const ClipItem& item, const QRectF& screen) {
        return PanelMetrics::expandedPreviewRect(item, listCard, screen);
    };
    // The flags gather results over 13 items on three screens and are reported once each after the
    // loops. A failure therefore doesn't say which pair caused it.
    bool neverShrinks = true, onScreen = true, centred = true;
    for (const QRectF& screen : screens) {
        for (const ClipItem& item : items) {
            const QRectF r = rect(item, screen);
            neverShrinks = neverShrinks && r.width() >= sideCardWidth && r.height() >= sideCardHeight;
            // Half a unit of slack absorbs rounding against fractional screen edges such as
            // -120.4.
            onScreen = onScreen && r.left() >= screen.left() - 0.5 && r.right() <= screen.right() + 0.5
                && r.top() >= screen.top() - 0.5 && r.bottom() <= screen.bottom() + 0.5;
            // A card pushed against a screen edge can't also be centred, so centring is asked only
            // of cards that stay more than half a unit away from all four edges.
            const bool clear = r.left() > screen.left() + 0.5 && r.right() < screen.right() - 0.5
                && r.top() > screen.top() + 0.5 && r.bottom() < screen.bottom() - 0.5;
            if (clear)
                centred = centred && std::abs(r.center().x() - 290) <= 1 && std::abs(r.center().y() - 218) <= 1;
        }
    }
    expect(neverShrinks, QStringLiteral("expanding never shrinks the card in either axis"));
    expect(onScreen, QStringLiteral("the expanded card never leaves the usable screen"));
    expect(centred, QStringLiteral("the expanded card is centred on the list card, not on the side card"));
    const QRectF wide = rect(items[1], screenB);
    expect(std::abs(wide.center().x() - 290) <= 1, QStringLiteral("a screenshot centres on the list card"));
    // The origin is the list card's top, so a negative top means that the card grew upwards too
    // instead of only hanging down.
    expect(wide.top() < 0, QStringLiteral("a tall card grows above the panel's top as well as below"));
    // Both dimensions are read with at(), which throws when a key is absent, so these two fixtures
    // must keep their width and height entries.
    for (const ClipItem* shot : {&items[1], &items[2]}) {
        const double w = shot->metadata.at(MetadataKeys::width).toDouble(), h = shot->metadata.at(MetadataKeys::height).toDouble();
        const double aspect = w / h;
        const QRectF r = rect(*shot, screenB);
        const double boxWidth = r.width() - 40, boxHeight = r.height() - 144;
        const double fittedWidth = std::min(boxWidth, aspect * boxHeight);
        const double fittedHeight = std::min(boxHeight, boxWidth / aspect);
        expect(std::abs(fittedWidth / aspect - fittedHeight) <= 1.5,
            QStringLiteral("a %1×%2 screenshot keeps its aspect").arg(shot->metadata.at(MetadataKeys::width), shot->metadata.at(MetadataKeys::height)));
    }
    // The first screen is 1872 by 1000 and has room for far more. The expected card is only 80
    // larger than the list card in each direction.
    const QRectF tiny = rect(items[3], screenA);
    expect(tiny.width() == 660 && tiny.height() == 516, QStringLiteral("a tiny image is not blown up past its own pixels"));
    // The minimum size alone doesn't guarantee this: a card 420 wide would pass the earlier check
    // and still leave part of the 580-wide list card showing.
    bool covers = true;
    for (const ClipItem& item : items)
        covers = covers && rect(item, screenA).contains(QRectF(QPointF(0, 0), listCard));
    expect(covers, QStringLiteral("the expanded card always covers the list card"));
    using namespace PreviewPaneLayout;
    // Two rounded corners share a centre when the inner radius equals the outer radius minus the
    // inset. That difference has to be 8 for both values of the flag, so radius and inset must
    // change together.
    expect(cornerRadius(false) - contentInset(false) == 8 && cornerRadius(true) - contentInset(true) == 8,
        QStringLiteral("the inset radius stays concentric in both presentations"));
    expect(PanelMetrics::expansionIsUseful(items[1]), QStringLiteral("a screenshot offers expansion"));
    expect(!PanelMetrics::expansionIsUseful(items[5]), QStringLiteral("a short note does not"));
    expect(!PanelMetrics::expansionIsUseful(items[10]), QStringLiteral("a colour does not"));
}

} // namespace SelfTest
