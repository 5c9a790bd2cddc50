#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "Panel/Views/PreviewPaneText.h"
#include "Platform/Appearance.h"

// The footer's round "info" button, 28 × 28, that opens the details popover.
class DetailsButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double side = 28;

    explicit DetailsButton(QWidget* parent = nullptr);
    void setAppearance(const Appearance& appearance);
    QSize sizeHint() const override { return QSize(int(side), int(side)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Appearance appearance_ = Appearance::light();
};

// The details of the shown item in a popover under the details button (above it when there is no
// room below): "Details", then one row per known detail, its label on the left and its value, on at
// most two lines, on the right. Closing it (a click anywhere else) calls `onClosed`.
class PreviewDetails : public QWidget {
    Q_OBJECT
public:
    static constexpr double popoverWidth = 260;
    static constexpr double padding = 14;
    static constexpr double spacing = 10;
    static constexpr double arrowHeight = 8;

    explicit PreviewDetails(QWidget* parent = nullptr);

    void setRows(std::vector<PreviewPaneText::DetailsRow> rows);
    const std::vector<PreviewPaneText::DetailsRow>& rows() const { return rows_; }
    void setAppearance(const Appearance& appearance);
    // Shows the popover with its arrow on the bottom edge of `anchor` (global coordinates).
    void showAt(const QRect& anchor);
    bool opensUpwards() const { return upwards_; }
    std::function<void()> onClosed;

    // A value's lines: at most two, the text elided in its middle to fit them.
    static QStringList valueLines(const QString& value, double width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double contentHeight() const;

    std::vector<PreviewPaneText::DetailsRow> rows_;
    Appearance appearance_ = Appearance::light();
    bool upwards_ = false;
};
