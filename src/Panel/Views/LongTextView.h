#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <optional>

#include "Panel/Views/SelectionMouse.h"
#include "Panel/Views/TextSelection.h"
#include "Panel/Views/WindowedTextLayout.h"

// The preview card's scrolling view of a long text: plain, read-only, selectable with the mouse, wrapped
// at a given width. The first screenful is laid out at once and the rest in slices of a few milliseconds
// per turn of the event loop, so even 200,000 characters in one paragraph never hold up the main thread.
// The area's own scroll bars are off: its vertical one only holds the position, which the wheel moves
// and a `ScrollerBar` beside the view shows and drags. A selection is offered as the primary selection
// once made, and copied from the context menu or by `copy`, as in every selectable text of the panel.
class LongTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double sliceBudgetMs = 6;

    explicit LongTextView(QWidget* parent = nullptr);

    void setFonts(const QFont& text, const QFont& code);
    void setTextColor(const QColor& color);
    void setSelectionColor(const QColor& background);

    // The card's one update: the wrap width first (nothing when unchanged; keeps the scroll position),
    // then the content, replaced only when the text or its kind changed, then scrolled to the top.
    void apply(const QString& text, bool isCode, std::optional<double> wrapWidth);

    const QString& text() const { return layout_.text(); }
    bool isCode() const { return isCode_.value_or(false); }
    std::optional<double> wrapWidth() const { return wrapWidth_; }
    const QFont& currentFont() const { return isCode() ? codeFont_ : textFont_; }
    const WindowedTextLayout& textLayout() const { return layout_; }
    QString selectedText() const;
    // Puts the selection on the clipboard as Tavrix's own write (the context menu's Copy).
    void copy() const;
    int scrollPosition() const;
    void setScrollPosition(int y);

    // Lays out one more slice (about `sliceBudgetMs`); false once everything is laid out. The view runs
    // these itself on later turns of the event loop.
    bool layOutSlice();
    bool isLayoutComplete() const { return layout_.isComplete(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double effectiveWidth() const;
    void relayout(bool keepScroll);
    void layOutVisible();
    void updateScrollRange();
    qsizetype offsetAt(QPoint viewportPoint) const;
    std::pair<qsizetype, qsizetype> wordAt(QPointF viewportPoint) const;

    WindowedTextLayout layout_;
    QFont textFont_;
    QFont codeFont_;
    QColor textColor_ = Qt::black;
    QColor selectionBackground_ = QColor(0, 120, 215, 90);
    std::optional<bool> isCode_; // what was last written, none before the first write
    std::optional<double> wrapWidth_;
    bool wrapApplied_ = false;
    TextSelection::Range selection_;
    SelectionMouse mouse_{viewport(), selection_, {[this](QPointF p) { return offsetAt(p.toPoint()); },
        [this](QPointF p) { return wordAt(p); }, [this] { return selectedText(); }, [this] { viewport()->update(); }}};
    QTimer slices_;
};
