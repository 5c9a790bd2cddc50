#pragma once

#include <QFont>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <memory>

// Plain text laid out at a width: wrapped at words (anywhere in a run without spaces), with extra
// space between lines, and at most `maximumLines` lines, the last one elided at its end or in its
// middle. Never interprets markup. What is shown (`displayed`) is what selection positions refer to.
class TextBlock {
public:
    enum class Elision { end, middle };

    struct Style {
        QFont font;
        int maximumLines = 0; // 0: no limit
        Elision elision = Elision::end;
        double lineSpacing = 0; // extra pixels between lines

        bool operator==(const Style&) const = default;
    };

    // With a line limit only the first 4,096 characters are laid out (and the last 2,048 for middle elision).
    static constexpr qsizetype limitedPrefix = 4096;
    static constexpr qsizetype limitedSuffix = 2048;

    TextBlock(const QString& text, const Style& style, double width);

    const QString& displayed() const { return displayed_; } // newlines as they were
    bool isElided() const { return elided_; }
    int lineCount() const;
    double height() const { return height_; }
    double width() const { return width_; }
    // The widest line's natural width.
    double naturalWidth() const { return naturalWidth_; }
    QTextLayout& layout() { return *layout_; }
    const QTextLayout& layout() const { return *layout_; }

    // The character position under `point` (block coordinates), between characters.
    int positionAt(const QPointF& point) const;

    static double measureHeight(const QString& text, const Style& style, double width);

private:
    void layOut(const QString& text);

    Style style_;
    double width_;
    QString displayed_;
    bool elided_ = false;
    double height_ = 0;
    double naturalWidth_ = 0;
    std::unique_ptr<QTextLayout> layout_;
};
