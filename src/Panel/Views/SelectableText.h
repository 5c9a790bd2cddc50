#pragma once

#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>

#include "Panel/Views/TextBlock.h"
#include "Panel/Views/SelectionMouse.h"
#include "Panel/Views/TextSelection.h"

// Text the user can select with the mouse (and copy), drawn from a plain string: never markup. Wraps at
// its width, keeps to a line limit with the end or the middle elided, and adds space between lines.
// Takes no keyboard focus, so typing stays in the panel's search field.
class SelectableText : public QWidget {
    Q_OBJECT
public:
    explicit SelectableText(QWidget* parent = nullptr);
    ~SelectableText() override;

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setTextStyle(const TextBlock::Style& style);
    const TextBlock::Style& textStyle() const { return style_; }
    void setColor(const QColor& colour);
    void setSelectionColors(const QColor& background, const QColor& foreground);

    // What is drawn after elision, and the selected part of it (line breaks as "\n").
    QString displayedText() const;
    QString selectedText() const;
    void setSelection(int start, int end);
    void clearSelection();
    int lineCount() const;
    // Puts the selection on the clipboard as Tavrix's own write (the context menu's Copy).
    void copy() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TextBlock& block() const;
    void invalidate();

    QString text_;
    TextBlock::Style style_;
    QColor colour_;
    QColor selectionBackground_;
    QColor selectionForeground_;
    TextSelection::Range selection_;
    mutable std::unique_ptr<TextBlock> block_;
    SelectionMouse mouse_{this, selection_, {[this](QPointF p) { return qsizetype(block().positionAt(p)); },
        [this](QPointF p) { return TextSelection::wordAt(block().displayed(), block().positionAt(p)); },
        [this] { return selectedText(); }, [this] { update(); }}};
};
