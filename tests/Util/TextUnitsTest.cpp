/*
 * Checks cutting and indexing of text by grapheme cluster, where positions are UTF-16 units and
 * one cluster may span several. The prefix function takes a number of clusters and answers a
 * length in units, or nullopt when the text holds no more clusters than that. The boundary
 * function says whether a unit index falls between clusters.
 */
#include <gtest/gtest.h>

#include "Support/QtPrinters.h"
#include "Util/TextUnits.h"

TEST(TextUnits, GraphemePrefixLengthCountsClustersAndSaysWhenNothingIsLeft)
{
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA"); // two regional indicators, four units
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one cluster
    const QString accent = QString::fromUtf8("e\u0301");
    // Here count is in clusters and expected in units: two flags of four units each give 8. Zero
    // still yields a length, because "a" is left over.
    const struct { const char* label; QString text; int count; std::optional<qsizetype> expected; } table[] = {
        {"shorter", "abc", 4, std::nullopt},
        {"exactly the count", "abcd", 4, std::nullopt},
        {"one more", "abcde", 4, 4},
        {"flags are one each", flag + flag + flag, 2, 8},
        {"flags, exactly", flag + flag, 2, std::nullopt},
        {"joined family", family + "x", 1, family.size()},
        {"combining mark stays with its letter", accent + accent + "x", 2, 4},
        {"zero", "a", 0, 0},
    };
    for (const auto& r : table)
        EXPECT_EQ(TextUnits::graphemePrefixLength(r.text, r.count), r.expected) << r.label;

    // A prefix analysis must not split a cluster that straddles where it stops reading.
    const QString marks = QString("a") + QString(40, QChar(0x0301)) + "b";
    // The letter and its 40 marks form one cluster, so the cut falls at 1 + 40 = 41, before "b".
    EXPECT_EQ(TextUnits::graphemePrefixLength(marks, 1), 41);
    EXPECT_EQ(TextUnits::graphemePrefixLength(QString(100000, 'x'), 4096), 4096);
}

TEST(TextUnits, GraphemeBoundaries)
{
    // Units: a at 0, the emoji at 1 and 2, e at 3, its accent at 4, b at 5.
    const QString text = QString::fromUtf8("a\U0001F600e\u0301b");
    EXPECT_TRUE(TextUnits::isGraphemeBoundary(text, 0));
    EXPECT_TRUE(TextUnits::isGraphemeBoundary(text, 1));
    EXPECT_FALSE(TextUnits::isGraphemeBoundary(text, 2)); // inside the surrogate pair
    EXPECT_TRUE(TextUnits::isGraphemeBoundary(text, 3));
    EXPECT_FALSE(TextUnits::isGraphemeBoundary(text, 4)); // before the combining accent
    EXPECT_TRUE(TextUnits::isGraphemeBoundary(text, 5));
    EXPECT_TRUE(TextUnits::isGraphemeBoundary(text, text.size()));
}
