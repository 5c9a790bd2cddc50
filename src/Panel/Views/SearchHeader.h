#pragma once

#include <QWidget>

#include "Platform/Appearance.h"

class PanelModel;
class SearchBar;

// The top row of the list card, 50 high: the magnifying glass, then the search field taking the rest.
class SearchHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr double rowHeight = 50;
    static constexpr double padding = 16;
    static constexpr double spacing = 10;
    static constexpr double glyphSize = 15;

    explicit SearchHeader(PanelModel& model, QWidget* parent = nullptr);

    SearchBar* searchBar() const { return bar_; }
    void setAppearance(const Appearance& appearance);
    // The field's frame within the header.
    QRect fieldRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SearchBar* bar_;
    Appearance appearance_ = Appearance::light();
};
