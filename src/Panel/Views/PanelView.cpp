/*
 * Draws the panel model as a list card, a dimming layer and an optional side card, and reports
 * mouse input through callbacks. The connected model signals and each resize lead to refresh(),
 * which lays out the list, creates or drops the pane and then lets applyLook() place what look()
 * yields. During an animation look() blends a stored starting look with a target computed afresh
 * from the model, so a timer tick needs applyLook() but no refresh. animateNext() has to come
 * before the model change, because it captures the look still on show.
 */
#include "Panel/Views/PanelView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "Panel/Views/CardShadow.h"
#include "Panel/Views/DimmingOverlay.h"
#include "Panel/Views/ListCard.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/PanelMetrics.h"
#include "Panel/PanelModel.h"
#include "Panel/Views/PanelShadow.h"
#include "Panel/Views/PreviewPane.h"
#include "Panel/Views/RoundedShape.h"
#include "Panel/Views/ScrollerBar.h"
#include "Panel/Views/SearchBar.h"
#include "Panel/Views/SearchHeader.h"
#include "Platform/AppearanceMonitor.h"

namespace {

// Counts from the first call, so a reading means nothing by itself; the animation uses differences
// between two readings.
double monotonicSeconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e9;
}

// In milliseconds, about 60 ticks a second. Progress is computed from the clock and not from
// counted ticks, so a late tick skips ahead instead of slowing the animation.
constexpr int frameInterval = 16;

} // namespace

// The children are made in stacking order: list card, dimming above it, then the pane's shadow.
// The lambdas read the handler members at click time, so handlers replaced later by setCallbacks()
// take effect without rebuilding a child.
PanelView::PanelView(PanelModel& model, ItemHandler onActivate, std::function<void()> onExpand,
    std::function<void()> onCollapse, OpenHandler onOpen, ItemHandler onReveal, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , onActivate_(std::move(onActivate))
    , onExpand_(std::move(onExpand))
    , onCollapse_(std::move(onCollapse))
    , onOpen_(std::move(onOpen))
    , onReveal_(std::move(onReveal))
    , appearance_(AppearanceMonitor::current())
    , listCard_(new ListCard(model, [this](const ClipItem& item) { if (onActivate_) onActivate_(item); }, this))
    , dimming_(new DimmingOverlay([this] { if (model_.expandedIsVisible() && onCollapse_) onCollapse_(); }, this))
    , paneShadow_(new CardShadow(this))
    , clock_(monotonicSeconds)
    , frames_(new QTimer(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    paneShadow_->hide();
    frames_->setInterval(frameInterval);
    frames_->setTimerType(Qt::PreciseTimer);
    connect(frames_, &QTimer::timeout, this, &PanelView::stepAnimation);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this](const Appearance& a) {
        if (followsDesktop_) {
            setAppearance(a);
            // setAppearance() clears this flag, as it does for a look given from outside; without
            // setting it again only the first desktop change would be followed.
            followsDesktop_ = true;
        }
    });

    for (auto signal : {&PanelModel::rowsChanged, &PanelModel::itemsChanged, &PanelModel::selectedIDChanged,
             &PanelModel::noticeChanged, &PanelModel::presentationChanged, &PanelModel::isTypingChanged,
             &PanelModel::canvasInsetChanged, &PanelModel::queryChanged})
        connect(&model_, signal, this, &PanelView::refresh);
    // This also does the first refresh, so it needs the children above to exist.
    setAppearance(appearance_);
    followsDesktop_ = true;
}

PanelView::~PanelView() = default;

// All handlers start empty and stay silent until setCallbacks() supplies them.
std::unique_ptr<PanelSurface> PanelView::make(PanelModel& model)
{
    return std::make_unique<PanelView>(model, ItemHandler());
}

void PanelView::setAppearance(const Appearance& appearance)
{
    followsDesktop_ = false;
    appearance_ = appearance;
    listCard_->setAppearance(appearance);
    if (pane_)
        pane_->setAppearance(appearance);
    refresh();
}

QLineEdit* PanelView::searchField() const
{
    return listCard_->searchHeader().searchBar();
}

// Looks give the side card's frame relative to this point. With a canvas inset of 10 by 0 the list
// starts at (42, 32).
QPointF PanelView::listOrigin() const
{
    const QSizeF inset = model_.canvasInset();
    return QPointF(inset.width() + margin, inset.height() + margin);
}

QRectF PanelView::listCardRect() const
{
    return QRectF(listOrigin(), QSizeF(PanelMetrics::listCardWidth, model_.listCardHeight()));
}

PanelLook PanelView::look() const
{
    const PanelLook target = PanelLook::of(model_, appearance_);
    if (!animation_)
        return target;
    // The target is taken from the model on every call while the starting look stays fixed, so a
    // model change in mid-run bends the movement towards the new state.
    return PanelLook::interpolated(animation_->from, target, animation_->spring.progress(clock_() - animation_->start));
}

std::optional<QRectF> PanelView::previewCardFrame() const
{
    const PanelLook l = look();
    if (!l.card || !pane_)
        return std::nullopt;
    return l.card->translated(listOrigin());
}

void PanelView::refresh()
{
    const QRectF list = listCardRect();
    listCard_->setGeometry(list.toAlignedRect());
    listCard_->refresh();
    dimming_->setGeometry(list.toAlignedRect());
    dimming_->setTakesClicks(model_.expandedIsVisible());
    // The pane must exist, or be gone, before applyLook() runs, since that only places a pane it
    // finds.
    updatePane();
    applyLook();
    update();
}

void PanelView::updatePane()
{
    const std::optional<ClipItem> selected = model_.selectedItem();
    const bool shows = model_.previewIsVisible() && selected.has_value();
    if (!shows) {
        if (pane_) {
            // Later, not now: the request that closes the card may come from inside one of its own handlers.
            pane_->hide();
            pane_->deleteLater();
            // Cleared at once, so whatever runs before the deferred deletion treats the card as
            // gone, and the next selection builds a new pane.
            pane_ = nullptr;
            paneShadow_->hide();
        }
        return;
    }
    if (!pane_) {
        pane_ = new PreviewPane(
            [this](const std::optional<QUrl>& app) {
                // The pane outlives a change of selection, so the item is looked up when the user
                // acts; one captured at creation could be out of date.
                if (const auto item = model_.selectedItem(); item && onOpen_)
                    onOpen_(*item, app);
            },
            [this] {
                if (const auto item = model_.selectedItem(); item && onReveal_)
                    onReveal_(*item);
            },
            this, previewClock_, previewNow_);
        pane_->setAppearance(appearance_);
        // Comes after construction because the filter is installed on the children that exist at
        // this moment.
        watchForDoubleClicks(pane_);
        pane_->show();
        paneShadow_->show();
    }
    const bool expanded = model_.expandedIsVisible();
    PreviewPane::Input input;
    input.item = *selected;
    input.isExpanded = expanded;
    // The side card leaves the notice and the open options at their defaults.
    if (expanded) {
        input.notice = model_.notice();
        input.openOptions = model_.openOptions(*selected);
    }
    input.cardWidth = model_.previewCardRect().width();
    pane_->apply(input);
}

void PanelView::applyLook()
{
    const PanelLook l = look();
    dimming_->setDimming(l.dimming, ListCard::cornerRadius);
    if (pane_ && l.card) {
        const QRectF frame = l.card->translated(listOrigin());
        pane_->setGeometry(frame.toAlignedRect());
        pane_->setLook(l.cornerRadius, l.cardBackground, l.chromeOpacity);
        // The shadow follows the pane's whole-pixel geometry, not the fractional frame, so the two
        // edges agree. Elevation is a fraction during an animation but the shadow takes a yes or
        // no: 0.4 gives the flat kind, 0.5 the raised one.
        paneShadow_->setCard(QRectF(pane_->geometry()), l.cornerRadius, l.elevation >= 0.5, appearance_);
        paneShadow_->stackUnder(pane_);
    }
    // Runs after the geometry is set, on every animation frame as well as on refresh, so a
    // listener reads current outlines.
    if (onShapesChanged_)
        onShapesChanged_();
}

void PanelView::animateNext(std::optional<PresentationSpring> spring, std::function<void()> completion)
{
    // Taken before the running animation is reset; afterwards look() would return that animation's
    // end state and the cards would jump.
    const PanelLook from = look();
    // A running animation gives way: it ends where it is, and its completion runs now.
    if (animation_) {
        // Moved out before the reset destroys it, so it runs with isAnimating() already false.
        auto superseded = std::move(animation_->completion);
        animation_.reset();
        if (superseded)
            superseded();
    }
    if (!spring || spring->duration() <= 0 || appearance_.reduceMotion) {
        frames_->stop();
        // The new state comes with the change the caller makes next; the completion after it.
        if (completion)
            QTimer::singleShot(0, this, std::move(completion));
        return;
    }
    animation_ = RunningAnimation{from, *spring, clock_(), std::move(completion)};
    frames_->start();
}

void PanelView::stepAnimation()
{
    if (!animation_) {
        frames_->stop();
        return;
    }
    // With a duration of 0.3 s, a tick at 0.288 draws a blended frame and one at 0.304 finishes.
    if (clock_() - animation_->start >= animation_->spring.duration()) {
        finishAnimation();
        return;
    }
    applyLook();
    update();
}

// Needs a running animation. It is reset before applyLook() so that the last frame is the exact
// target, and the completion comes last, when it may start another animation.
void PanelView::finishAnimation()
{
    frames_->stop();
    auto completion = std::move(animation_->completion);
    animation_.reset();
    applyLook();
    update();
    if (completion)
        completion();
}

// An empty clock restores the default one. Set it between animations, since a running one keeps a
// start time read from the old clock.
void PanelView::setAnimationClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(monotonicSeconds);
}

// Handed over when a pane is created, so it reaches the next pane and not one already open.
void PanelView::setPreviewClock(std::shared_ptr<MonotonicClock> clock)
{
    previewClock_ = std::move(clock);
}

void PanelView::setPreviewTime(std::function<double()> now)
{
    previewNow_ = std::move(now);
}

// Replaces all six handlers; one left empty in the argument turns that report off.
void PanelView::setCallbacks(Callbacks callbacks)
{
    onActivate_ = std::move(callbacks.onActivate);
    onExpand_ = std::move(callbacks.onExpand);
    onCollapse_ = std::move(callbacks.onCollapse);
    onOpen_ = std::move(callbacks.onOpen);
    onReveal_ = std::move(callbacks.onReveal);
    onShapesChanged_ = std::move(callbacks.onShapesChanged);
}

void PanelView::animateNext(Animation animation, std::function<void()> completion)
{
    switch (animation) {
    case Animation::expand: animateNext(PresentationSpring::expand(), std::move(completion)); return;
    case Animation::collapse: animateNext(PresentationSpring::collapse(), std::move(completion)); return;
    case Animation::reshape: animateNext(PresentationSpring::reshape(), std::move(completion)); return;
    }
}

QPainterPath PanelView::cardShapes() const
{
    QPainterPath all;
    for (const QPainterPath& shape : cardOutlines())
        all = all.united(shape);
    return all;
}

// No value stands for the whole canvas.
std::optional<QRegion> PanelView::paintedRegion() const
{
    if (model_.expandedIsVisible())
        return std::nullopt;
    QRegion region(listCardRect().marginsAdded(PanelChrome::surfaceMargins(false, appearance_)).toAlignedRect());
    // Both visibility tests ignore whether the view itself is on screen, so the region is right
    // before the window is shown.
    if (pane_ && pane_->isVisibleTo(this)) {
        region += pane_->geometry();
        if (!paneShadow_->isHidden())
            region += paneShadow_->geometry();
    }
    return region;
}

bool PanelView::copySelectedText()
{
    return pane_ && pane_->copySelectedText();
}

std::vector<QPainterPath> PanelView::cardOutlines() const
{
    std::vector<QPainterPath> shapes{RoundedShape::continuousRoundedRect(listCardRect(), ListCard::cornerRadius)};
    const PanelLook l = look();
    if (pane_ && l.card)
        shapes.push_back(RoundedShape::continuousRoundedRect(l.card->translated(listOrigin()), l.cornerRadius));
    return shapes;
}

QRegion PanelView::cardMask() const
{
    QRegion region;
    for (const QPainterPath& shape : cardOutlines())
        region += QRegion(shape.toFillPolygon().toPolygon());
    return region;
}

void PanelView::watchForDoubleClicks(QWidget* widget)
{
    widget->installEventFilter(this);
    // The search covers all descendants; child windows are left out because they are not part of
    // the card.
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (!child->isWindow())
            child->installEventFilter(this);
}

bool PanelView::eventFilter(QObject* watched, QEvent* event)
{
    // A double click anywhere on the side card expands it, alongside whatever the control under the
    // pointer does with it. An ignored event travels on to the parents: act on it once per click.
    if (event->type() == QEvent::MouseButtonPress) {
        // Qt sends a double click as press, release, double click, release, so the first press
        // re-arms the flag for the click that follows.
        doubleClickHandled_ = false;
    } else if (event->type() == QEvent::MouseButtonDblClick && pane_ && watched->isWidgetType()
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !doubleClickHandled_
        && !qobject_cast<ScrollerBar*>(watched)) { // quick presses on the scroller page twice
        doubleClickHandled_ = true;
        if (model_.presentation() != PreviewPresentation::expanded && onExpand_)
            onExpand_();
    }
    // The event is not consumed here, so the control under the pointer still gets its double
    // click.
    return QWidget::eventFilter(watched, event);
}

void PanelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (model_.expandedIsVisible()) {
        QColor backdrop(Qt::black);
        // About 3 of 255, so the backdrop is almost invisible.
        backdrop.setAlphaF(float(backdropOpacity));
        painter.fillRect(rect(), backdrop);
    }
    // Painted by the view because a child cannot draw outside its own rectangle, and the shadow
    // reaches beyond the list card.
    paintPanelShadow(painter, listCardRect(), ListCard::cornerRadius, false, appearance_);
}

void PanelView::resizeEvent(QResizeEvent*)
{
    refresh();
}

void PanelView::mousePressEvent(QMouseEvent* event)
{
    // The backdrop takes clicks only while the expanded card is up; otherwise they are not the panel's.
    if (!model_.expandedIsVisible()) {
        event->ignore();
        return;
    }
    // Every button is taken while the card is up, but only the left one collapses it.
    event->accept();
    if (event->button() == Qt::LeftButton && onCollapse_)
        onCollapse_();
}
