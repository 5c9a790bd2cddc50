#include "Store/UnspacedRuns.h"
#include "Store/ArabicPrefixes.h"

#include <QChar>
#include <QStringList>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The blocks of those scripts, ascending.
constexpr Range kUnspaced[] = {
    {0x0E00, 0x0E7F},   // Thai
    {0x0E80, 0x0EFF},   // Lao
    {0x1000, 0x109F},   // Myanmar
    {0x1100, 0x11FF},   // Hangul Jamo
    {0x1780, 0x17FF},   // Khmer
    {0x19E0, 0x19FF},   // Khmer symbols
    {0x3005, 0x3007},   // ideographic iteration and closing marks, ideographic zero
    {0x3040, 0x30FF},   // Hiragana, Katakana (the prolonged sound mark included)
    {0x3130, 0x318F},   // Hangul compatibility Jamo
    {0x31F0, 0x31FF},   // Katakana phonetic extensions
    {0x3400, 0x4DBF},   // CJK extension A
    {0x4E00, 0x9FFF},   // CJK unified ideographs
    {0xA960, 0xA97F},   // Hangul Jamo extended-A
    {0xA9E0, 0xA9FF},   // Myanmar extended-B
    {0xAA60, 0xAA7F},   // Myanmar extended-A
    {0xAC00, 0xD7FF},   // Hangul syllables, Hangul Jamo extended-B
    {0xF900, 0xFAFF},   // CJK compatibility ideographs
    {0xFF66, 0xFF9F},   // halfwidth Katakana
    {0x20000, 0x323AF}, // CJK extensions B to H
};

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || UnspacedRuns::isUnspaced(c);
}

QString character(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

bool UnspacedRuns::isUnspaced(char32_t c)
{
    for (const Range& range : kUnspaced) {
        if (c < range.first)
            return false;
        if (c <= range.last)
            return true;
    }
    return false;
}

std::vector<UnspacedRuns::Piece> UnspacedRuns::pieces(const QString& text)
{
    std::vector<Piece> found;
    QString between;
    QString word;
    bool unspaced = false;
    const auto endWord = [&] {
        if (unspaced) {
            if (!between.isEmpty())
                found.push_back({between, false});
            found.push_back({word, true});
            between.clear();
        } else {
            between += word;
        }
        word.clear();
        unspaced = false;
    };
    for (char32_t c : text.toStdU32String()) {
        if (isWordCharacter(c)) {
            word += character(c);
            unspaced = unspaced || isUnspaced(c);
            continue;
        }
        endWord();
        between += character(c);
    }
    endWord();
    if (!between.isEmpty())
        found.push_back({between, false});
    return found;
}

QString UnspacedRuns::spacedOut(const QString& word)
{
    QString out;
    bool apart = false; // the last character written was one of those scripts'
    for (char32_t c : word.toStdU32String()) {
        const bool letter = isUnspaced(c);
        if (!out.isEmpty() && (letter || apart))
            out += QLatin1Char(' ');
        out += character(c);
        apart = letter;
    }
    return out;
}

QString UnspacedRuns::withoutSeparator(const QString& query)
{
    return QString(query).replace(QChar(kRunSeparator), QLatin1Char(' '));
}

QString UnspacedRuns::indexText(const QString& text)
{
    // Most texts hold none of those letters: they are passed over without being split.
    bool any = false;
    for (char32_t c : text.toStdU32String())
        if ((any = isUnspaced(c) || ArabicPrefixes::isArabic(c)))
            break;
    if (!any)
        return {};
    QStringList words;
    for (const Piece& piece : pieces(text)) {
        if (piece.unspaced) {
            words << spacedOut(piece.text);
            continue;
        }
        // An Arabic word's forms without its joined prefixes, each a word of its own.
        QString word;
        for (char32_t c : (piece.text + QLatin1Char(' ')).toStdU32String()) {
            if (isWordCharacter(c)) {
                word += character(c);
                continue;
            }
            if (!word.isEmpty() && ArabicPrefixes::isArabic(word.front().unicode()))
                words << ArabicPrefixes::strippedForms(word);
            word.clear();
        }
    }
    return words.join(QStringLiteral(" ") + QChar(kRunSeparator) + QLatin1Char(' '));
}
