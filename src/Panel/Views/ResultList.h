#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"
#include "Platform/Appearance.h"

class GlyphImages;
class PanelModel;

// The scrolling list of the list card: the model's rows with their section headers, painting only what
// is visible. A press selects a row, a double click activates it (the first click having selected it).
// When the selection moves to a row or the list is replaced, the list scrolls by the least amount that
// shows the selected row whole (with its section header when it opens a section). No
// scroll bars are shown; the wheel scrolls. Takes no keyboard focus.
class ResultList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double verticalPadding = 6;

    ResultList(PanelModel& model, std::function<void(const ClipItem&)> onActivate, QWidget* parent = nullptr);
    ~ResultList() override;

    void setAppearance(const Appearance& appearance);
    void setPreviewOpen(bool open);

    // Content coordinates (y from the top of the scrolled content).
    struct Entry {
        double headerTop = 0; // == rowTop when the row has no header
        double rowTop = 0;
    };
    const std::vector<Entry>& entries() const { return entries_; }
    double contentHeight() const { return contentHeight_; }
    // The row index under a viewport point, -1 for headers, padding and empty space.
    int rowAt(QPoint viewportPoint) const;
    int scrollPosition() const;
    void setScrollPosition(int y);
    // Scrolls by the least amount that shows row `index` whole, with its section header when it has
    // one, and with the top padding when it is the first row.
    void scrollToRow(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void rebuild();
    void selectionChanged();
    void revealSelection();
    void updateScrollRange();
    int indexOf(const QString& rowID) const;

    PanelModel& model_;
    std::function<void(const ClipItem&)> onActivate_;
    Appearance appearance_ = Appearance::light();
    bool previewOpen_ = false;
    std::vector<Entry> entries_;
    double contentHeight_ = 0;
    std::unique_ptr<GlyphImages> images_;
};
