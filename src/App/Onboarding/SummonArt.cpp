/*
 * Draws a shortcut as a centred row of keycaps above a small panel portrait. The keycaps are
 * painted by this widget's paintEvent, whereas the portrait is a child widget that resizeEvent
 * positions; both derive their place from contentHeight, so they move as one block. The first show
 * starts the keys' landing, and one shared press_ value sets how far down they all are.
 */
#include "App/Onboarding/SummonArt.h"

#include "App/Onboarding/Keycap.h"
#include "App/Onboarding/Motion.h"
#include "App/Onboarding/PanelPortrait.h"
#include "App/Onboarding/SpringAnimation.h"

#include <QPainter>

QStringList SummonArt::keycapLabels(const Shortcut& shortcut)
{
    // The display names the modifiers first, each followed by "+", then the key. Peeling the known
    // modifier names off the front keeps a key that is itself "+" whole.
    static const QString modifiers[] = {QStringLiteral("Super"), QStringLiteral("Ctrl"), QStringLiteral("Alt"),
                                        QStringLiteral("Shift")};
    QString rest = shortcut.displayString();
    QStringList labels;
    // Each name is tried once, in this order, so the list has to follow the order of the display
    // string. "Super+Shift+V" yields Super, Shift and V, and "Ctrl++" yields Ctrl and "+".
    for (const QString& modifier : modifiers) {
        const QString prefix = modifier + QLatin1Char('+');
        if (rest.startsWith(prefix)) {
            labels << modifier;
            rest = rest.mid(prefix.size());
        }
    }
    labels << rest;
    return labels;
}

SummonArt::SummonArt(const Shortcut& shortcut, bool pressed, const Appearance& appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance), pressed_(pressed), press_(new SpringAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QStringList labels = keycapLabels(shortcut);
    for (int i = 0; i < labels.size(); ++i) {
        auto* key = new Keycap(labels[i], i, this);
        connect(key, &Keycap::changed, this, qOverload<>(&QWidget::update));
        keycaps_ << key;
    }
    // Set directly so that a shortcut already pressed appears that way from the start, without an
    // animation.
    press_->setValue(pressed ? 1 : 0);
    portrait_ = new PanelPortrait(false, portraitScale, false, appearance, this);
    portrait_->resize(portrait_->sizeHint());
    connect(press_, &SpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void SummonArt::setPressed(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    // Also before a key has landed: its look changes now and it lands pressed.
    press_->animateTo(pressed ? 1 : 0, Motion::state(), 0, appearance_.reduceMotion);
}

void SummonArt::finishEntrance()
{
    // Setting this first means that a later show event does not make the keys land again.
    started_ = true;
    for (Keycap* key : keycaps_)
        key->finishLanding();
    portrait_->finishEntrance();
    // Also stops a press animation that is still running and jumps to its end state.
    press_->setValue(pressed_ ? 1 : 0);
}

void SummonArt::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be hidden and shown repeatedly, but the keys land only the first time.
    if (started_)
        return;
    started_ = true;
    for (Keycap* key : keycaps_)
        key->land(appearance_.reduceMotion);
}

double SummonArt::contentHeight() const
{
    return Keycap::side + columnSpacing + PanelPortrait::scaledSize(false, portraitScale).height();
}

void SummonArt::resizeEvent(QResizeEvent*)
{
    // The portrait's widget is larger than the picture by its shadow's room; it draws centred.
    const double pictureTop = (height() - contentHeight()) / 2 + Keycap::side + columnSpacing;
    // The portrait is aligned by its centre, because its top edge includes the shadow's room and
    // lies above the picture's.
    const double pictureCentre = pictureTop + PanelPortrait::scaledSize(false, portraitScale).height() / 2;
    portrait_->move((width() - portrait_->width()) / 2, int(std::round(pictureCentre - portrait_->height() / 2.0)));
}

void SummonArt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double rowWidth = 0;
    for (const Keycap* key : keycaps_)
        rowWidth += Keycap::widthFor(key->label());
    // Gaps lie only between keys, so three keys have two gaps.
    rowWidth += keySpacing * std::max<qsizetype>(0, keycaps_.size() - 1);
    double x = (width() - rowWidth) / 2;
    const double centreY = (height() - contentHeight()) / 2 + Keycap::side / 2;
    for (const Keycap* key : keycaps_) {
        const double keyWidth = Keycap::widthFor(key->label());
        // x follows the left edge of each key, while the position passed here is the key's centre.
        key->paint(painter, QPointF(x + keyWidth / 2, centreY), press_->value(), appearance_);
        x += keyWidth + keySpacing;
    }
}
