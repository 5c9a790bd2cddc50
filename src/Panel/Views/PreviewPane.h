#pragma once

#include <QFont>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Model/ClipItem.h"
#include "Panel/Views/KeyHint.h"
#include "Panel/OpenOptions.h"
#include "Panel/Views/PreviewPaneLayout.h"
#include "Panel/Views/SourceMark.h"
#include "Platform/Appearance.h"

class DetailsButton;
class GlyphImages;
class OpenButton;
class MonotonicClock;
class PreviewContentArea;
class PreviewDetails;
class ScrollerBar;
class SelectableText;

// The preview card, beside the list (side) or over the panel (expanded): one widget for both, created
// when the preview opens and destroyed when it closes, so its two flags (details shown, full text shown)
// survive expanding and collapsing. The expanded card has a header (source mark, title, open button);
// both have the content band and a footer (title, kind and age, the notice or key hints when expanded,
// the details button). The widget covers exactly the card; the panel view draws its shadow. The long
// text's scroller sits in the content's right inset, beside the text rather than over it, so the text
// keeps its wrap width whether or not it scrolls.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    struct Input {
        ClipItem item;
        bool isExpanded = false;
        std::optional<QString> notice; // given only to the expanded card
        double cardWidth = 420;
        std::optional<OpenOptions> openOptions; // given only to the expanded card; none: no open button

        bool operator==(const Input&) const = default;
    };
    using Now = std::function<double()>; // seconds since 1970, read when the footer is built

    static constexpr double fullTextDelay = 0.35;
    static constexpr double footerSpacing = 12;
    static constexpr double headerSpacing = 10;
    static constexpr double titleMinimumGap = 12;
    static constexpr double footerMinimumGap = 8;
    static constexpr double hintSpacing = 14;

    PreviewPane(std::function<void(const std::optional<QUrl>&)> onOpen, std::function<void()> onReveal,
        QWidget* parent = nullptr, std::shared_ptr<MonotonicClock> clock = nullptr, Now now = nullptr);
    ~PreviewPane() override;

    // The card's one update from its inputs; the flags react to a change of item and of expansion. The
    // same inputs again change nothing.
    void apply(const Input& input);
    const Input& input() const { return input_; }
    void setAppearance(const Appearance& appearance);
    // The animated look: corner radius, the window background behind the content (0 to 1) and the
    // opacity of the header, its hairline and the trailing line. Until a look is given, the card looks
    // as its state says (the expanded card opaque with its header, the side card without). After a
    // collapse the header and the trailing line stay, as they were on the expanded card, until their
    // opacity reaches 0.
    void setLook(double cornerRadius, double cardBackground, double chromeOpacity);

    bool showsDetails() const { return showsDetails_; }
    void setShowsDetails(bool shows);
    bool showsFullText() const { return showsFullText_; }

    QString headerTitle() const;
    std::optional<QString> footerTitle() const;
    QString kindAndAge() const { return kindAndAge_; }
    // The trailing line of the expanded card: the notice, else the three key hints; nothing on the side
    // card once it has faded out.
    std::optional<QString> trailingNotice() const;
    std::vector<KeyHint> trailingHints() const;

    PreviewPaneLayout::Bands bands() const;
    PreviewContentArea& content() const { return *content_; }
    ScrollerBar& scroller() const { return *scroller_; }
    // Copies the text selected in the content (Ctrl+C then copies that, not the item); false when none is.
    bool copySelectedText() const;
    SelectableText& headerText() const { return *headerText_; }
    OpenButton* openButton() const; // none without open options or on the side card
    DetailsButton& detailsButton() const { return *detailsButton_; }
    PreviewDetails* details() const { return details_; }
    const SourceMark::Content& sourceMark() const { return sourceMark_; }

    struct FooterLayout {
        std::optional<QRectF> title;
        QRectF kindAndAge;
        std::optional<QRectF> notice;
        std::vector<std::pair<KeyHint, QRectF>> hints;
        QRectF detailsButton;
    };
    FooterLayout footerLayout() const;
    struct HeaderLayout {
        std::optional<QRectF> mark;
        QRectF title;
        std::optional<QRectF> openButton;
    };
    HeaderLayout headerLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static QFont titleFont();
    void relayout();
    void applyContent();
    void expansionChanged(bool expanded);
    void applyChromeOpacity();
    // The header and the trailing line are drawn: on the expanded card, and while they fade out.
    bool headerShown() const { return input_.isExpanded || chromeOpacity_ > 0; }
    void applyHeader();
    void paintFooter(QPainter& painter);
    void paintHeader(QPainter& painter);

    std::function<void(const std::optional<QUrl>&)> onOpen_;
    std::function<void()> onReveal_;
    std::shared_ptr<MonotonicClock> clock_;
    Now now_;
    Input input_;
    Input chromeInput_; // the last expanded state: what the header and the trailing line show as they fade
    bool chromeShown_ = false;
    bool hasInput_ = false;
    bool showsDetails_ = false;
    bool showsFullText_ = false;
    int expansionGeneration_ = 0; // a later expansion or collapse makes a waiting full-text switch moot
    QString kindAndAge_;
    SourceMark::Content sourceMark_;
    double cornerRadius_ = PreviewPaneLayout::sideCornerRadius;
    double cardBackground_ = 0;
    double chromeOpacity_ = 0;
    bool lookGiven_ = false;
    Appearance appearance_ = Appearance::light();

    PreviewContentArea* content_;
    ScrollerBar* scroller_;
    SelectableText* headerText_;
    OpenButton* openButton_;
    DetailsButton* detailsButton_;
    PreviewDetails* details_ = nullptr;
    std::unique_ptr<GlyphImages> images_;
};
