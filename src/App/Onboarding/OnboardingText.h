#pragma once

#include "App/Onboarding/AlignedText.h"
#include "Platform/Appearance.h"

#include <QWidget>

// A title or body of an onboarding screen: centred plain text, wrapped to the widget's width, at its
// natural height.
class OnboardingText final : public QWidget {
    Q_OBJECT

public:
    OnboardingText(const AlignedText& block, Appearance::Level level, const Appearance& appearance,
                   QWidget* parent = nullptr);

    QString text() const { return block_.text; }
    const QFont& textFont() const { return block_.font; }
    void setAppearance(const Appearance& appearance);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The number of lines the text takes at `width`.
    int lineCount(double width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AlignedText block_;
    Appearance::Level level_;
    Appearance appearance_;
};
