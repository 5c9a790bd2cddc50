/*
 * Builds the settings page that shows the application's identity, a diagnostics row and a privacy
 * note. Only the diagnostics row changes afterwards. Its state is two flags, paused and able to
 * paste, which the constructor takes from its caller and refresh() reads anew from the settings
 * and the accessibility service. Both then go through showHealth(), which has verdict() turn the
 * flags into title, detail, symbol and colour.
 */
#include "App/Settings/AboutSettings.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include "Store/Settings.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/SettingsGlyph.h"
#include "App/Settings/SettingsLabel.h"
#include "App/Settings/SettingsSection.h"
#include "Panel/Views/BrandMark.h"
#include "Platform/Accessibility.h"
#include "Platform/Appearance.h"

#ifndef TAVRIX_SHORT_VERSION
// A build that defines either version macro must give a quoted string literal, since version()
// wraps it in QStringLiteral.
#define TAVRIX_SHORT_VERSION ""
#endif
#ifndef TAVRIX_BUILD_VERSION
#define TAVRIX_BUILD_VERSION ""
#endif

namespace {

constexpr int iconSide = 72;

// The application's icon, or the product mark on a tile where the application has none.
QPixmap applicationIcon(const QPalette& palette, qreal dpr)
{
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(QSize(iconSide, iconSide), dpr);
    // Sized in device pixels but painted in points: at a ratio of 2 the pixmap is 144 x 144, while
    // the tile is still laid out in 72 x 72. The ratio has to be set before the painter is opened.
    QPixmap pixmap(int(iconSide * dpr), int(iconSide * dpr));
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined, and the tile leaves a margin of 4 and rounded corners
    // uncovered.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // 72 less 4 on each side makes a tile of 64 x 64.
    const QRectF tile(4, 4, iconSide - 8, iconSide - 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsStyle::accent(palette));
    painter.drawRoundedRect(tile, 14, 14);
    paintBrandMark(painter, tile, BrandMark{30}, Qt::white);
    return pixmap;
}

} // namespace

// Being paused outranks everything else: a paused application that cannot paste either reports
// only the pause, and the pasting problem shows once capture resumes.
AboutSettings::Verdict AboutSettings::verdict(bool isPaused, bool accessibilityGranted)
{
    using SettingsStyle::SystemColor;
    const QString attention = tr("Needs attention");
    const QString warning = QStringLiteral("exclamationmark.triangle.fill");
    if (isPaused)
        return {attention, warning, SystemColor::orange, tr("Capture is paused — nothing is being recorded.")};
    if (accessibilityGranted)
        return {tr("All checks passed"), QStringLiteral("checkmark.circle.fill"), SystemColor::green,
                tr("Capturing, and able to paste for you.")};
    // Left for the case where capture runs but pasting is not possible.
    return {attention, warning, SystemColor::orange,
            tr("Pasting into other windows is not possible on this display, so choosing an item copies instead of pasting.")};
}

// Each part falls back by itself: "2.3" with an empty build gives "2.3 (1)", and two empty parts
// give "1.0 (1)".
QString AboutSettings::version(const QString& shortVersion, const QString& build)
{
    return (shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion) + QStringLiteral(" (")
        + (build.isEmpty() ? QStringLiteral("1") : build) + QStringLiteral(")");
}

QString AboutSettings::version()
{
    return version(QStringLiteral(TAVRIX_SHORT_VERSION), QStringLiteral(TAVRIX_BUILD_VERSION));
}

AboutSettings::AboutSettings(bool accessibilityGranted, bool isPaused, Settings& settings,
                             std::shared_ptr<Accessibility> accessibility, QWidget* parent)
    : SettingsForm(parent)
    , settings_(settings)
    , accessibility_(std::move(accessibility))
    , accessibilityGranted_(accessibilityGranted)
    , isPaused_(isPaused)
{
    auto* identity = new QWidget;
    auto* column = new QVBoxLayout(identity);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    auto* icon = new QLabel(identity);
    // Rendered once, for the palette and pixel ratio the page has while it is being constructed;
    // refresh() does not redraw it.
    icon->setPixmap(applicationIcon(palette(), devicePixelRatioF()));
    icon->setFixedSize(iconSide, iconSide);
    icon->setAccessibleName(QString());
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(new SettingsLabel(QStringLiteral("Tavrix"), 20, Fonts::Weight::Semibold, SettingsLabel::Tone::primary, identity),
                      0, Qt::AlignHCenter);
    auto* versionLabel = new SettingsLabel(version(), 11, Fonts::Weight::Regular, SettingsLabel::Tone::secondary, identity);
    // Lets the user select the version with the mouse, to copy it.
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(versionLabel, 0, Qt::AlignHCenter);
    auto* tagline = new SettingsLabel(tr("A clipboard you can search."), 12, Fonts::Weight::Regular,
                                      SettingsLabel::Tone::secondary, identity);
    // These 6 points add to the column's spacing of 6, so the tagline stands 12 below the version.
    tagline->setContentsMargins(0, 6, 0, 0);
    column->addWidget(tagline, 0, Qt::AlignHCenter);
    addSection(QString(), true)->addRow(identity);

    // The row starts without texts and the glyph is only a first value; showHealth() sets both
    // before the constructor ends.
    healthSymbol_ = new SettingsGlyph(QStringLiteral("checkmark.circle.fill"), 16);
    healthRow_ = addSection(tr("Diagnostics"))->add(new SettingRow(QString(), QString(), {}, healthSymbol_));

    addSection(tr("Privacy"))
        ->addRow(new SettingRow(tr("Everything stays on this computer"),
                                tr("No account, no sync, no uploads. Copied links are fetched for their "
                                               "titles and icons; nothing else leaves the machine."),
                                {}, new SettingsGlyph(QStringLiteral("lock.fill"), 16)));
    // Has to come after the row and its glyph are created, because showHealth() uses both pointers
    // unchecked.
    showHealth();
}

void AboutSettings::refresh()
{
    // Without an accessibility service, pasting counts as not possible. The flags given to the
    // constructor are overwritten here.
    accessibilityGranted_ = accessibility_ && accessibility_->isTrusted();
    isPaused_ = settings_.isPaused();
    showHealth();
}

// Sets title, detail and glyph together from a single verdict, so the row never mixes two states.
void AboutSettings::showHealth()
{
    const Verdict v = verdict(isPaused_, accessibilityGranted_);
    healthRow_->setTitle(v.title);
    healthRow_->setDescription(v.detail);
    healthSymbol_->setGlyph(v.symbol, v.color);
}
