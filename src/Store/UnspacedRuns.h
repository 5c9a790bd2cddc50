#pragma once

#include <QString>
#include <vector>

// Words that hold letters of the scripts written without spaces between words (Chinese, Japanese,
// Thai, Lao, Khmer, Burmese), and of Korean, whose words are joined into compounds and to their
// particles (서울타워). SQLite's tokenizer keeps such a run as one word (or cuts it at its
// marks), found only by its first letters; the full-text index also keeps every such word with those
// letters one apart, so that what is typed into the search is matched as a phrase of letters wherever
// it stands in the run. Safe on any thread.
namespace UnspacedRuns {

// Whether `c` belongs to one of those scripts (their marks and signs included).
bool isUnspaced(char32_t c);

// A stretch of text: a word (letters, marks and digits) that holds a letter of those scripts, or the
// text between such words.
struct Piece {
    QString text;
    bool unspaced;
};

// The pieces of `text` in order; together they are the whole text.
std::vector<Piece> pieces(const QString& text);

// The letters of those scripts in `word` set one apart by spaces, its other letters kept together.
QString spacedOut(const QString& word);

// The word the index's column of letters keeps between two runs, so that no phrase of letters matches
// across them: a letter (SQLite's tokenizer keeps it as a word) that the search never asks for, since
// it turns the letter into a space in what is typed (withoutSeparator).
inline constexpr char16_t kRunSeparator = u'\u01C2';

// `query` with the separator letter as a space.
QString withoutSeparator(const QString& query);

// Every unspaced word of `text`, spaced out, and the forms of its Arabic words without their joined
// prefixes (ArabicPrefixes), the separator between two of them: the text of the index's column of
// letters.
QString indexText(const QString& text);

} // namespace UnspacedRuns
