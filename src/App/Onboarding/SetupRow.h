#pragma once

#include "Platform/Appearance.h"

#include <QWidget>

// One setting offered on the last onboarding screen: a symbol (a green check mark once done), a title
// with a wrapping detail below it, and an accessory control at the trailing end, on a tile 420 points
// wide that grows in height with its detail.
class SetupRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr double rowWidth = 420;
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 9;
    static constexpr double spacing = 10;
    static constexpr double symbolSize = 13;
    static constexpr double minimumGap = 10;

    SetupRow(const QString& symbol, const QString& title, const QString& detail, bool done,
             const Appearance& appearance, QWidget* parent = nullptr);

    // The row takes ownership of the accessory (or of none).
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return accessory_; }
    void setTitle(const QString& title);
    void setDetail(const QString& detail);
    void setDone(bool done);
    void setAppearance(const Appearance& appearance);

    QString title() const { return title_; }
    QString detail() const { return detail_; }
    bool done() const { return done_; }

    // The width left for the title and detail.
    double textWidth() const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    double textHeight() const;

    QString symbol_;
    QString title_;
    QString detail_;
    bool done_;
    Appearance appearance_;
    QWidget* accessory_ = nullptr;
};
