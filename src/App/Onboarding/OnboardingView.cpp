#include "App/Onboarding/OnboardingView.h"

#include "App/Onboarding/Motion.h"
#include "App/Onboarding/OnboardingButton.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/OnboardingPage.h"
#include "App/Onboarding/OnboardingSurface.h"
#include "App/Onboarding/PageDots.h"
#include "App/Onboarding/SpringAnimation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr int stepCount = 5;
}

OnboardingView::OnboardingView(OnboardingModel& model, const Appearance& appearance,
                               std::function<void()> explainPaste, QWidget* parent)
    : QWidget(parent), model_(model), appearance_(appearance), explainPaste_(std::move(explainPaste)),
      back_(new OnboardingButton(tr("Back"), OnboardingButton::Style::link, appearance, this)),
      primary_(new OnboardingButton(tr("Next"), OnboardingButton::Style::prominent, appearance, this)),
      dots_(new PageDots(stepCount, int(model.step()), appearance, this)), transition_(new SpringAnimation(this))
{
    setFixedSize(cardWidth, cardHeight);
    // The card holds the focus when no control does (Return there is the primary button's), but it is no
    // stop of Tab: every stop is a control that shows its focus.
    setFocusPolicy(Qt::ClickFocus);
    connect(back_, &OnboardingButton::clicked, &model_, &OnboardingModel::back);
    connect(primary_, &OnboardingButton::clicked, &model_, &OnboardingModel::advance);
    connect(&model_, &OnboardingModel::stepChanged, this, [this](OnboardingStep step) { showStep(step, true); });
    // The last screen draws the tray where it is: built again, settled, when that becomes known.
    connect(&model_, &OnboardingModel::trayPlaceChanged, this, [this] {
        if (model_.step() != OnboardingStep::ready || isTransitioning())
            return;
        showStep(OnboardingStep::ready, false);
        page_->finishEntrances();
    });
    connect(transition_, &SpringAnimation::valueChanged, this, [this](double p) { layoutPages(p); });
    connect(transition_, &SpringAnimation::finished, this, [this] {
        leaving_ = QPixmap();
        layoutPages(1);
    });
    showStep(model.step(), false);
}

QRect OnboardingView::pageRect() const
{
    const int footerTop = int(cardHeight - footerBottom - primary_->sizeHint().height());
    return QRect(0, 0, cardWidth, footerTop);
}

bool OnboardingView::isTransitioning() const
{
    return !leaving_.isNull();
}

void OnboardingView::showStep(OnboardingStep step, bool animated)
{
    if (page_ && animated)
        leaving_ = page_->grab();
    // A control of the old page that held the focus leaves it with the card, not with nobody.
    const bool focusOnPage = page_ && page_->isAncestorOf(QApplication::focusWidget());
    delete page_;
    if (focusOnPage)
        setFocus();
    page_ = new OnboardingPage(step, model_, appearance_, explainPaste_, this);
    page_->setGeometry(pageRect());
    page_->lower();
    forward_ = model_.goingForward();
    updateFooter();
    if (animated && !leaving_.isNull()) {
        transition_->setValue(0);
        layoutPages(0);
        page_->show();
        transition_->animateTo(1, Motion::page());
    } else {
        leaving_ = QPixmap();
        transition_->setValue(1);
        page_->show();
    }
}

void OnboardingView::layoutPages(double progress)
{
    if (!page_)
        return;
    // The new page moves in from the trailing edge going forward, from the leading edge going back.
    const int travel = appearance_.reduceMotion ? 0 : int(std::lround((1 - progress) * cardWidth));
    page_->move(forward_ ? travel : -travel, 0);
    update();
}

void OnboardingView::settle()
{
    transition_->setValue(1);
    leaving_ = QPixmap();
    layoutPages(1);
    if (page_)
        page_->finishEntrances();
}

void OnboardingView::setAppearance(const Appearance& appearance)
{
    if (appearance == appearance_)
        return;
    appearance_ = appearance;
    back_->setAppearance(appearance);
    primary_->setAppearance(appearance);
    dots_->setAppearance(appearance);
    // The page's parts take their colours when built: build the current one again, settled.
    showStep(model_.step(), false);
    page_->finishEntrances();
    update();
}

QString OnboardingView::primaryTitle(OnboardingStep step)
{
    return OnboardingSteps::next(step) ? tr("Next") : tr("Get Started");
}

void OnboardingView::updateFooter()
{
    const bool first = !OnboardingSteps::previous(model_.step());
    // On the first screen Back keeps its place, unseen and unusable.
    back_->setHiddenInPlace(first);
    primary_->setText(primaryTitle(model_.step()));
    dots_->setCurrent(int(model_.step()));
    layoutFooter();
}

void OnboardingView::layoutFooter()
{
    const QSize primary = primary_->sizeHint();
    const QSize back = back_->sizeHint();
    const double centreY = cardHeight - footerBottom - primary.height() / 2.0;
    primary_->setGeometry(int(cardWidth - footerInset - primary.width()), int(std::round(centreY - primary.height() / 2.0)),
                          primary.width(), primary.height());
    back_->setGeometry(int(footerInset), int(std::round(centreY - back.height() / 2.0)), back.width(), back.height());
    const QSize dots = dots_->sizeHint();
    dots_->setGeometry((cardWidth - dots.width()) / 2, int(std::round(centreY - dots.height() / 2.0)), dots.width(),
                       dots.height());
}

void OnboardingView::resizeEvent(QResizeEvent*)
{
    if (page_)
        page_->setGeometry(pageRect().translated(page_->pos().x(), 0));
    layoutFooter();
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter that no focused control took press the primary button; no key is bound to Back.
    if (OnboardingButton::isActivationKey(*event)) {
        model_.advance();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF card(0, 0, cardWidth, cardHeight);
    OnboardingSurface::paint(painter, card, appearance_);
    if (!leaving_.isNull()) {
        const double p = transition_->value();
        const double travel = appearance_.reduceMotion ? 0 : p * cardWidth;
        painter.save();
        painter.setOpacity(std::clamp(1 - p, 0.0, 1.0));
        // The old page leaves towards the leading edge going forward, the trailing edge going back.
        painter.drawPixmap(QPointF(forward_ ? -travel : travel, 0), leaving_);
        painter.restore();
    }
    OnboardingSurface::paintBorder(painter, card, appearance_);
}
