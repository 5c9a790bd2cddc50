/*
 * Pins the generated library items to exact values, so that load tests run on the same corpus each
 * time. An item follows from its index and a creation time alone: the index decides its kind,
 * words, source app and pin. The literal texts, sizes and lengths here must change together with
 * the generator.
 */
#include <gtest/gtest.h>

#include "Diagnostics/LoadTestCorpus.h"
#include "Support/QtPrinters.h"

namespace {

using namespace LoadTestCorpus;

TEST(LoadTestCorpus, GeneratorWordsAreFixedForASeed)
{
    EXPECT_EQ(sentence(0, 6), "design screenshot search keyboard panel screenshot");
    EXPECT_EQ(sentence(1, 3), "func paste swift");
    EXPECT_EQ(sentence(5, 0), "");
}

TEST(LoadTestCorpus, ItemsByIndex)
{
    struct Case {
        int64_t index;
        ItemKind kind;
        const char* text; // nullptr: no text
        bool saved;
    };
    // The index picks the pin as well as the kind: 0 and 970 are multiples of 97 and text, so they
    // are saved, while 194 is a multiple too but a link.
    const Case cases[] = {
        {0, ItemKind::text, "clipboard design screenshot search keyboard panel screenshot", true},
        {3, ItemKind::link, "https://example.org/screenshot/3", false},
        {4, ItemKind::link, "https://github.com/quarterly/4", false},
        {6, ItemKind::color, "#F30552", false},
        {7, ItemKind::file, "/Users/test/Documents/func-7.pdf", false},
        {8, ItemKind::screenshot, nullptr, false},
        {97, ItemKind::file, "/Users/test/Documents/lorem-97.pdf", false}, // a mod 97 = 0 pins text items only
        {194, ItemKind::link, "https://news.ycombinator.com/search/194", false},
        {970, ItemKind::text, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const ClipItem item = LoadTestCorpus::item(c.index, 1000);
        EXPECT_EQ(item.kind, c.kind);
        // A null text skips this check, so rows 8 and 970 compare the remaining fields only.
        if (c.text) {
            EXPECT_EQ(item.text, QString::fromUtf8(c.text));
        }
        EXPECT_EQ(item.isSaved, c.saved);
        EXPECT_EQ(item.createdAt, 1000);
        EXPECT_EQ(item.source, apps()[c.index % 4]);
        EXPECT_EQ(item.id.size(), 36);
        EXPECT_EQ(item.id, item.id.toUpper());
        // Even the screenshot in row 8 refers to no image file and carries no hash.
        EXPECT_FALSE(item.blobPath || item.thumbnailPath || item.contentHash);
    }
    const ClipItem file = LoadTestCorpus::item(7, 0);
    EXPECT_EQ(file.fileName, "func-7.pdf");
    EXPECT_EQ(file.byteSize, 959);
    const ClipItem shot = LoadTestCorpus::item(8, 0);
    EXPECT_EQ(shot.title, "Screenshot 8");
    EXPECT_EQ(shot.ocrText, sentence(56, 40));
    EXPECT_EQ(shot.byteSize, 200008);
    EXPECT_EQ(LoadTestCorpus::item(5, 0).text, codeBlock(5));
    // The safari-like source carries the host of the second domain.
    EXPECT_EQ(apps()[0].domain, domains()[1]);
}

TEST(LoadTestCorpus, CodeBlockHasFiveLines)
{
    EXPECT_EQ(codeBlock(5),
        "func revenue(_ value: Int) throws -> String {\n"
        "    guard value > 0 else { throw Failure.invalid }\n"
        "    let result = value * 7\n"
        "    return \"\\(result)\"\n"
        "}");
}

TEST(LoadTestCorpus, LongParagraphItems)
{
    // Exact lengths catch any change in the word sequence; 239 blank lines separate 240
    // paragraphs, against 4 paragraphs in the ordinary item 9.
    const struct { int64_t index; qsizetype characters; } cases[] = {
        {499, 80093}, {5489, 79847}, {10479, 80143}, {15469, 79835},
    };
    for (const auto& c : cases) {
        const ClipItem item = LoadTestCorpus::item(c.index, 0);
        EXPECT_EQ(item.text->size(), c.characters) << c.index;
        EXPECT_EQ(item.text->count(QStringLiteral("\n\n")), 239) << c.index;
    }
    EXPECT_EQ(LoadTestCorpus::item(9, 0).text->count(QStringLiteral("\n\n")), 3);
}

} // namespace
