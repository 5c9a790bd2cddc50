#pragma once

#include <QString>
#include <QStringList>

// Arabic writes some short words joined to the word they stand before: the conjunctions و and ف, the
// prepositions ب, ل and ك, and the article ال (ل with the article is written لل). SQLite's tokenizer
// keeps such a word whole (بالعالم), so a search for the word itself (العالم, عالم) would not find it:
// the full-text index also keeps the word's forms without them. Safe on any thread.
namespace ArabicPrefixes {

// Whether `c` is a letter of the Arabic script.
bool isArabic(char32_t c);

// The forms of `word` (a word of letters and marks) without the prefixes joined to it, longest first;
// empty when it has none. A form keeps at least two letters.
QStringList strippedForms(const QString& word);

} // namespace ArabicPrefixes
