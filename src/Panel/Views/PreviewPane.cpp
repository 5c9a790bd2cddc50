/*
 * Holds the preview card's state and turns it into child widget geometry and painting. apply()
 * brings new inputs and setLook() the animated values; both decide through headerShown() whether
 * the header has room, and a change there needs applyHeader() followed by relayout(). chromeInput_
 * keeps the last expanded input, so that a collapsing card can still draw its open button and
 * trailing line while they fade.
 */
#include "Panel/Views/PreviewPane.h"

#include <QMouseEvent>
#include <QPainter>

#include "Panel/PreviewDiagnostics.h"
#include "Panel/AppIconCache.h"
#include "Panel/FaviconIndex.h"
#include "Panel/Views/GlyphImages.h"
#include "Panel/Views/Hairline.h"
#include "Panel/Views/LongTextView.h"
#include "Panel/Views/OpenButton.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/PreviewContentArea.h"
#include "Panel/Views/PreviewDetails.h"
#include "Panel/Views/PreviewPaneText.h"
#include "Panel/Views/ScrollerBar.h"
#include "Panel/Views/SelectableText.h"
#include "Panel/ThumbnailCache.h"
#include "Util/MonotonicClock.h"
#include "Platform/Fonts.h"
#include "Platform/KeyGlyphs.h"
#include "Util/WallClock.h"

// Members are initialised in the order the class declares them, so content_ must stay declared
// before scroller_, which is built from its long text. A null clock or now falls back to the main
// loop's clock and the wall clock.
PreviewPane::PreviewPane(std::function<void(const std::optional<QUrl>&)> onOpen, std::function<void()> onReveal,
    QWidget* parent, std::shared_ptr<MonotonicClock> clock, Now now)
    : QWidget(parent)
    , onOpen_(std::move(onOpen))
    , onReveal_(std::move(onReveal))
    , clock_(clock ? std::move(clock) : MonotonicClock::mainLoop())
    , now_(now ? std::move(now) : Now(WallClock::now))
    , content_(new PreviewContentArea(this))
    , scroller_(new ScrollerBar(content_->longText(), this))
    , headerText_(new SelectableText(this))
    , openButton_(new OpenButton([this](const std::optional<QUrl>& app) { if (onOpen_) onOpen_(app); },
          [this] { if (onReveal_) onReveal_(); }, this))
    , detailsButton_(new DetailsButton(this))
    , images_(std::make_unique<GlyphImages>(ThumbnailCache::shared(), [this] { update(); }))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    TextBlock::Style style;
    style.font = titleFont();
    style.maximumLines = 1;
    style.elision = TextBlock::Elision::middle;
    headerText_->setTextStyle(style);
    headerText_->hide();
    openButton_->hide();
    connect(detailsButton_, &QAbstractButton::clicked, this, [this] { setShowsDetails(!showsDetails_); });
    // Gives the child widgets their first colours and the header title its starting opacity.
    setAppearance(appearance_);
}

// Left to QWidget's destructor, the popover would be deleted after this class's members are gone,
// while its callback still captures this. So the callback is cleared and the popover deleted here.
PreviewPane::~PreviewPane()
{
    if (details_) {
        details_->onClosed = nullptr;
        delete details_;
    }
}

void PreviewPane::apply(const Input& input)
{
    // hasInput_ lets the first input through even when it equals a default Input. Equal inputs
    // also leave the age text as it was, since now_ is read further down.
    if (hasInput_ && input == input_)
        return;
    // The comparisons need the previous input, so they come before input_ is overwritten. The
    // first input counts as neither change.
    const bool first = !hasInput_;
    const bool itemChanged = !first && input.item.id != input_.item.id;
    const bool expansionFlipped = !first && input.isExpanded != input_.isExpanded;
    input_ = input;
    hasInput_ = true;
    if (input.isExpanded)
        chromeInput_ = input;

    // Moving the selection closes the details; expanding and collapsing leave them as they are.
    if (itemChanged)
        setShowsDetails(false);
    // Must come before applyContent(), which passes on showsFullText_: a collapse clears that flag
    // first.
    if (expansionFlipped)
        expansionChanged(input.isExpanded);

    kindAndAge_ = PreviewPaneText::kindAndAge(input.item, now_());
    // headerLayout() measures this mark, so it has to be set before relayout().
    sourceMark_ = SourceMark::content(input.item, FaviconIndex::pathsByHost(), AppIconCache::shared());
    if (details_ && showsDetails_)
        details_->setRows(PreviewPaneText::detailsRows(input.item));
    // Once setLook() has been called, these three values belong to it and a new input no longer
    // resets them. Until then the card takes its state's end values at once, and before
    // applyHeader(), because headerShown() reads the opacity.
    if (!lookGiven_) {
        cornerRadius_ = PreviewPaneLayout::cornerRadius(input.isExpanded);
        cardBackground_ = chromeOpacity_ = input.isExpanded ? 1 : 0;
        applyChromeOpacity();
    }
    applyHeader();
    applyContent();
    relayout();
    update();
    PreviewDiagnostics::probe(input.item.id);
}

void PreviewPane::applyHeader()
{
    // Remembers what was last applied, so setLook() can tell when the opacity has changed the
    // answer.
    chromeShown_ = headerShown();
    headerText_->setText(chromeShown_ ? headerTitle() : QString());
    headerText_->setVisible(chromeShown_);
    // The side card's input carries no open options, so reading input_ here would drop the button
    // at the start of the fade.
    const auto& options = chromeInput_.openOptions;
    if (chromeShown_ && options)
        openButton_->setOptions(*options);
    openButton_->setVisible(chromeShown_ && options.has_value());
}

void PreviewPane::applyContent()
{
    content_->apply(input_.item, input_.isExpanded, input_.cardWidth, showsFullText_);
}

void PreviewPane::expansionChanged(bool expanded)
{
    // The number tells a waiting callback whether it is still the latest. Expand at 0 s (1),
    // collapse at 0.2 s (2) and expand at 0.3 s (3): the callback due at 0.35 s holds 1, finds 3
    // and does nothing, and the full text comes at 0.65 s.
    const int generation = ++expansionGeneration_;
    if (!expanded) {
        showsFullText_ = false;
        return;
    }
    // Each expansion waits afresh; a collapse (or another expansion) in the meantime makes this moot.
    clock_->after(fullTextDelay, this, [this, generation] {
        if (generation != expansionGeneration_ || !input_.isExpanded || showsFullText_)
            return;
        showsFullText_ = true;
        applyContent();
    });
}

void PreviewPane::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    content_->setAppearance(appearance);
    // The title's colour is made from both the appearance and the opacity, so it is rebuilt after
    // appearance_ changes.
    applyChromeOpacity();
    QColor selection = appearance.selectedContentBackground;
    selection.setAlphaF(0.35f);
    headerText_->setSelectionColors(selection, appearance.level(Appearance::Level::Primary));
    QColor thumb = appearance.level(Appearance::Level::Primary);
    // Scales the colour's own alpha instead of replacing it: a level at 0.8 gives a thumb at 0.24.
    thumb.setAlphaF(0.3f * thumb.alphaF());
    scroller_->setColor(thumb);
    openButton_->setAppearance(appearance);
    detailsButton_->setAppearance(appearance);
    if (details_)
        details_->setAppearance(appearance);
    update();
}

void PreviewPane::setLook(double cornerRadius, double cardBackground, double chromeOpacity)
{
    // Set before the early return, so that even a look equal to the current one takes over from
    // apply().
    lookGiven_ = true;
    if (cornerRadius == cornerRadius_ && cardBackground == cardBackground_ && chromeOpacity == chromeOpacity_)
        return;
    cornerRadius_ = cornerRadius;
    cardBackground_ = cardBackground;
    chromeOpacity_ = chromeOpacity;
    applyChromeOpacity();
    // On a collapse this turns true when the opacity reaches 0, and the content gains the header's
    // 53 (52 and its hairline). On expanding, apply() has already made the room, because
    // isExpanded alone shows the header.
    if (headerShown() != chromeShown_) {
        // The header has faded out (or begins to show): its room goes (or comes) with it.
        applyHeader();
        relayout();
    }
    update();
}

// The title and the button are child widgets, which the painter opacity set in paintEvent() does
// not reach, so each is given the opacity itself.
void PreviewPane::applyChromeOpacity()
{
    // The header's title and open button fade with the painted parts of the header.
    QColor title = appearance_.level(Appearance::Level::Primary);
    title.setAlphaF(float(title.alphaF() * chromeOpacity_));
    headerText_->setColor(title);
    openButton_->setOpacity(chromeOpacity_);
}

void PreviewPane::setShowsDetails(bool shows)
{
    if (shows == showsDetails_)
        return;
    // Set before the popover is hidden, so the flag already agrees when closing calls onClosed,
    // which sets it to false too.
    showsDetails_ = shows;
    if (shows) {
        if (!details_) {
            details_ = new PreviewDetails(this);
            details_->onClosed = [this] { showsDetails_ = false; };
        }
        // Refreshed on each opening, because apply() gives new rows only to an open popover.
        details_->setAppearance(appearance_);
        details_->setRows(PreviewPaneText::detailsRows(input_.item));
        details_->showAt(QRect(detailsButton_->mapToGlobal(QPoint(0, 0)), detailsButton_->size()));
    } else if (details_ && details_->isVisible()) {
        details_->hide();
    }
}

QString PreviewPane::headerTitle() const
{
    return PreviewPaneText::headerTitle(input_.item);
}

std::optional<QString> PreviewPane::footerTitle() const
{
    return PreviewPaneText::footerTitle(input_.item, input_.isExpanded);
}

std::optional<QString> PreviewPane::trailingNotice() const
{
    // chromeInput_ still holds the old notice after the fade, so the header's state has to be
    // checked first.
    if (!headerShown())
        return std::nullopt;
    return chromeInput_.notice;
}

std::vector<KeyHint> PreviewPane::trailingHints() const
{
    if (!headerShown() || chromeInput_.notice)
        return {};
    return {{KeyGlyphs::space, tr("Back")}, {KeyGlyphs::command(QStringLiteral("C")), tr("Copy")},
        {KeyGlyphs::returnKey, tr("Paste")}};
}

OpenButton* PreviewPane::openButton() const
{
    // Reads input_, not chromeInput_: a button that is still fading on the side card is not
    // offered here.
    return input_.isExpanded && input_.openOptions ? openButton_ : nullptr;
}

bool PreviewPane::copySelectedText() const
{
    return content_->copySelectedText();
}

PreviewPaneLayout::Bands PreviewPane::bands() const
{
    // The two flags differ during a collapse: the side card's inset applies while the header still
    // keeps its band.
    return PreviewPaneLayout::bands(size(), input_.isExpanded, headerShown());
}

void PreviewPane::relayout()
{
    const auto b = bands();
    content_->setGeometry(b.content.toAlignedRect());
    // The scroller's strip is the content's right inset, from the text's edge to the card's.
    const QRect content = content_->geometry();
    // QRect::right() is the last column inside the rectangle. On a side card 420 wide the content
    // spans 16 to 403, so the strip starts at 404 and is 420 - 1 - 403 = 16 wide.
    scroller_->setGeometry(content.right() + 1, content.top(), std::max(0, width() - 1 - content.right()),
        content.height());
    detailsButton_->setGeometry(footerLayout().detailsButton.toAlignedRect());
    if (headerShown()) {
        const HeaderLayout header = headerLayout();
        headerText_->setGeometry(header.title.toAlignedRect());
        if (header.openButton)
            openButton_->setGeometry(header.openButton->toAlignedRect());
    }
}

void PreviewPane::resizeEvent(QResizeEvent*)
{
    relayout();
}

void PreviewPane::mousePressEvent(QMouseEvent* event)
{
    // A press anywhere on the card is the card's: it never reaches the backdrop behind it.
    event->accept();
}

void PreviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF card = rect();
    paintPanelFill(painter, card, cornerRadius_, appearance_);
    if (cardBackground_ > 0) {
        // The expanded card is opaque: the window background over the material, the border over both.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(cardBackground_);
        QColor background = appearance_.windowBackground;
        background.setAlpha(255);
        painter.fillPath(PanelChrome::surfaceShape(card, cornerRadius_), background);
        painter.restore();
        paintPanelBorder(painter, card, cornerRadius_, appearance_);
    }
    const auto b = bands();
    if (headerShown()) {
        painter.save();
        // Covers the header and its hairline only; the footer is drawn after restore() and applies
        // the opacity to its trailing line itself.
        painter.setOpacity(chromeOpacity_);
        paintHairline(painter, b.headerHairline, Hairline{Qt::Horizontal}, appearance_);
        paintHeader(painter);
        painter.restore();
    }
    paintHairline(painter, b.footerHairline, Hairline{Qt::Horizontal}, appearance_);
    paintFooter(painter);
}
