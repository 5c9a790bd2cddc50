#pragma once

#include "App/Onboarding/OnboardingStep.h"
#include "Platform/Appearance.h"

#include <QPixmap>
#include <QWidget>
#include <functional>

class OnboardingButton;
class OnboardingModel;
class OnboardingPage;
class PageDots;
class SpringAnimation;

// The onboarding card, 560 × 566: the current screen above a footer with the page dots, Back and the
// primary button (Next, or Get Started on the last screen; Return presses it). A change of screen slides
// the new page in from the side it comes from while the old one leaves towards the other, on the page
// spring; under Reduce Motion the two cross-fade. It keeps no state of its own beyond the pictures of
// that move: the model decides what is shown.
class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 560;
    static constexpr int cardHeight = 566;
    static constexpr double footerInset = 28;
    static constexpr double footerBottom = 24;

    // `explainPaste` runs when the user asks to allow automatic pasting.
    OnboardingView(OnboardingModel& model, const Appearance& appearance, std::function<void()> explainPaste,
                   QWidget* parent = nullptr);

    OnboardingModel& model() const { return model_; }
    OnboardingPage* page() const { return page_; }
    OnboardingButton* backButton() const { return back_; }
    OnboardingButton* primaryButton() const { return primary_; }
    PageDots* pageDots() const { return dots_; }
    bool isTransitioning() const;
    // Ends a running page change and every entrance (for pictures of a settled screen).
    void settle();
    void setAppearance(const Appearance& appearance);

    QSize sizeHint() const override { return QSize(cardWidth, cardHeight); }

    // The primary button's text on a screen: "Next", or "Get Started" on the last.
    static QString primaryTitle(OnboardingStep step);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStep(OnboardingStep step, bool animated);
    void updateFooter();
    void layoutFooter();
    void layoutPages(double progress);
    QRect pageRect() const;

    OnboardingModel& model_;
    Appearance appearance_;
    std::function<void()> explainPaste_;
    OnboardingPage* page_ = nullptr;
    OnboardingButton* back_;
    OnboardingButton* primary_;
    PageDots* dots_;
    SpringAnimation* transition_;
    QPixmap leaving_;   // the previous page while it moves out
    bool forward_ = true;
};
