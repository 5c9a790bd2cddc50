#pragma once

#include <QWidget>
#include <functional>

#include "Model/ClipItem.h"
#include "Platform/Appearance.h"

class PanelModel;
class ResultList;
class SearchHeader;

// The list card, 580 wide: the search header, a hairline, then either the result list, a hairline and
// the footer, or (with no items) the empty state. The widget covers exactly the card; the panel view
// draws its shadow. The choice of list or empty state follows the model's items, not its rows.
class ListCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 24;

    ListCard(PanelModel& model, std::function<void(const ClipItem&)> onActivate, QWidget* parent = nullptr);

    void setAppearance(const Appearance& appearance);
    // Brings the card up to the model: list or empty state, the list's height, the footer.
    void refresh();

    SearchHeader& searchHeader() const { return *header_; }
    ResultList& resultList() const { return *list_; }
    bool showsEmptyState() const;
    bool isSearching() const;

    struct Layout {
        QRectF header;
        QRectF firstHairline;
        QRectF listArea;                     // the result list or the empty state
        std::optional<QRectF> secondHairline; // with items only
        std::optional<QRectF> footer;
    };
    Layout layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PanelModel& model_;
    SearchHeader* header_;
    ResultList* list_;
    Appearance appearance_ = Appearance::light();
};
