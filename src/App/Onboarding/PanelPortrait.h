#pragma once

#include "App/Onboarding/ArtWidget.h"
#include "Model/ClipItem.h"

#include <QImage>
#include <QList>

// A small picture of the floating panel drawn with the panel's own paint functions: the search field
// holding "invoice", four sample clippings with the second one selected, and, when asked, the preview
// card of that clipping sliding in from its leading edge shortly after the picture is shown. It has no
// actions and is hidden from accessibility tools.
class PanelPortrait final : public ArtWidget {
    Q_OBJECT

public:
    static constexpr double listWidth = 580;
    static constexpr double previewWidth = 420;
    static constexpr double cardGap = 16;
    static constexpr double headerHeight = 50;
    static constexpr double rowPadding = 5;
    static constexpr double cardRadius = 24;
    static constexpr double revealDelay = 0.45;
    static constexpr double shadowRadius = 20;

    // The four sample clippings, made once per process and shared by every portrait.
    static const QList<ClipItem>& items();
    // The picture's size before shrinking: 1016 or 580 wide, 205 high for the four samples.
    static QSizeF naturalSize(bool showsPreview);
    static QSizeF scaledSize(bool showsPreview, double scale);

    PanelPortrait(bool showsPreview, double scale, bool animated, const Appearance& appearance,
                  QWidget* parent = nullptr);

    bool showsPreview() const { return showsPreview_; }
    double scale() const { return scale_; }
    bool animated() const { return animated_; }
    // Whether the preview card is part of the picture now.
    bool previewShown() const;

    QSize sizeHint() const override;

protected:
    void paintArt(QPainter& painter, QPointF centre, double p) override;
    void startEntrance() override;

private:
    void paintList(QPainter& painter, const QRectF& card) const;
    void paintPreview(QPainter& painter, const QRectF& card) const;

    bool showsPreview_;
    double scale_;
    bool animated_;
    // The cards at their natural size, as last drawn, and what they were drawn for.
    struct Drawn {
        double progress = -1;
        double devicePixelRatio = 0;
        Appearance appearance;
        bool operator==(const Drawn&) const = default;
    };
    QImage cards_;
    Drawn drawn_;
};
