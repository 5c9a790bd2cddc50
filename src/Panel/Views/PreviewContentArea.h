#pragma once

#include <QColor>
#include <QWidget>

#include "Model/ClipItem.h"
#include "Panel/Views/PreviewContent.h"
#include "Platform/Appearance.h"

class LinkPreviewView;
class LongTextView;
class SelectableText;
class ThumbnailView;

// The middle band of the preview card: the item shown by kind. All six layers exist for the card's
// whole life and exactly one is visible; the hidden ones get empty inputs (no text, no picture paths, a
// link layout told it is hidden), so they lay out and load nothing. A new selection changes inputs and
// visibility only: the text view keeps its place and the pictures their caches.
class PreviewContentArea : public QWidget {
    Q_OBJECT
public:
    static constexpr double textSize = 13;
    static constexpr double plainLineSpacing = 3;
    static constexpr double pictureRadius = 8;
    static constexpr double swatchOutlineOpacity = 0.12;
    static constexpr double symbolSize = 42;
    static constexpr double symbolSpacing = 10;

    explicit PreviewContentArea(QWidget* parent = nullptr);

    // The card's one update: the item, the card's state and width, and whether the full text may show.
    void apply(const ClipItem& item, bool isExpanded, double cardWidth, bool showsFullText);
    void setAppearance(const Appearance& appearance);
    // Copies what the user selected in the shown text, short or long; false when nothing is selected.
    bool copySelectedText() const;

    PreviewContent::Layer visibleLayer() const { return layer_; }
    const QString& textContent() const { return textContent_; }
    QColor colorValue() const { return colorValue_; }

    SelectableText& plainText() const { return *plain_; }
    LongTextView& longText() const { return *long_; }
    LinkPreviewView& linkPreview() const { return *link_; }
    ThumbnailView& thumbnail() const { return *thumbnail_; }
    QWidget* layerWidget(PreviewContent::Layer layer) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintSwatch(QPainter& painter);
    void paintSymbol(QPainter& painter);

    SelectableText* plain_;
    LongTextView* long_;
    LinkPreviewView* link_;
    ThumbnailView* thumbnail_;
    PreviewContent::Layer layer_ = PreviewContent::Layer::plainText;
    QString textContent_;
    QColor colorValue_ = Qt::transparent;
    QString symbolName_;
    ItemKind kind_ = ItemKind::text;
    Appearance appearance_ = Appearance::light();
};
