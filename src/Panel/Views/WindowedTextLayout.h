#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

// Wrapped lines of a long plain text, laid out a piece at a time. Laying out a paragraph of 200,000
// characters in one QTextLayout analyses the whole paragraph at its first line (tens of milliseconds), so
// each paragraph is laid out in windows of about `windowLength` UTF-16 units, cut back to a grapheme
// boundary. A window keeps every line but its last, which may have been broken by the cut, and the next
// window starts where that line started. The lines equal those of one layout of the whole paragraph.
// Windows stay under the 4,096 units at which Qt splits a run of one script for shaping (wherever that
// falls, even inside a cluster), so no window is shaped in pieces.
class WindowedTextLayout {
public:
    struct Line {
        qsizetype start = 0;  // in the whole text
        qsizetype length = 0; // trailing spaces included, the paragraph's line feed not
        double y = 0;
        double height = 0;
        double naturalWidth = 0;
    };

    static constexpr qsizetype windowLength = 4000;

    // Starts over with a new text, font or width; lays out nothing yet.
    void reset(const QString& text, const QFont& font, double width);
    const QString& text() const { return text_; }
    double width() const { return width_; }

    // Lays out the next window; false once everything is laid out.
    bool layOutNextWindow();
    // Lays out windows until `height` is reached (or the end), whatever the time it takes.
    void layOutUntil(double height);
    bool isComplete() const { return complete_; }

    const std::vector<Line>& lines() const { return lines_; }
    // The height of what is laid out so far.
    double height() const { return height_; }

    // The index of the line at `y` (the nearest one above or below when outside), -1 when there is none.
    int lineAt(double y) const;
    // The text offset nearest to `point`, clamped to the laid-out text.
    qsizetype offsetAt(QPointF point) const;
    // The x of `offset` on line `index`.
    double xOf(int index, qsizetype offset) const;

    // Draws the lines that meet `visible` (layout coordinates) with the painter's pen, at `origin`.
    void draw(QPainter& painter, QPointF origin, const QRectF& visible) const;

private:
    struct Window {
        std::unique_ptr<QTextLayout> layout;
        qsizetype start = 0; // in the whole text
        double y = 0;
        int firstLine = 0;   // index into lines_
        int lineCount = 0;   // lines kept
    };

    const Window& windowOf(int lineIndex) const;

    QString text_;
    QFont font_;
    double width_ = 0;
    std::vector<Window> windows_;
    std::vector<Line> lines_;
    std::vector<int> windowOfLine_;
    double height_ = 0;
    qsizetype next_ = 0;         // where the next window starts
    qsizetype paragraphEnd_ = 0; // the line feed ending the paragraph being laid out, or the text's end
    bool inParagraph_ = false;
    Qt::LayoutDirection direction_ = Qt::LeftToRight; // of the paragraph being laid out
    bool complete_ = true;
};
