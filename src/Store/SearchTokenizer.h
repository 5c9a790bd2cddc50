#pragma once

#include <QString>
#include <vector>

// Splits text into words exactly as the library's full-text index does, by asking SQLite's own
// tokenizer with the index's options: a word typed into the search is then always one the index could
// hold, whichever script it is written in (Qt's and SQLite's tables of letters and marks differ).
// Safe on any thread.
namespace SearchTokenizer {

// The full-text table's tokenizer and its options, as the schema writes them.
inline constexpr const char* kTokenize = "unicode61 remove_diacritics 2";

struct Word {
    QString text;   // the word as it stands in the text
    QString folded; // the word as the index keeps it: case and diacritics folded
};

// The words of `text` in order; empty when SQLite has no full-text support.
std::vector<Word> words(const QString& text);

} // namespace SearchTokenizer
