/*
 * Checks the file name and the extension that DocumentName gives a clip item. The name cases fill
 * an item from a row and compare forItem(); the extension cases set just a kind and a blob path
 * for extensionFor().
 */
#include <gtest/gtest.h>

#include "Paste/DocumentName.h"

namespace {

struct NameCase {
    const char* label;
    ItemKind kind;
    std::optional<QString> title;
    std::optional<QString> text;
    std::optional<QString> fileName;
    QString expected;
};

// Fields left empty in the row stay unset in the item, which is what makes forItem() fall back to
// another source.
ClipItem itemFor(const NameCase& c)
{
    ClipItem item;
    item.kind = c.kind;
    item.title = c.title;
    item.text = c.text;
    item.fileName = c.fileName;
    return item;
}

} // namespace

TEST(DocumentName, CleansAndCutsTheTitle)
{
    const QString sixty = QString(60, QChar('a'));
    // Three emoji held together by two joiners: one visible character of 3 * 2 + 2 = 8 UTF-16
    // units. After 59 letters it is character 60, so the expected name has 67 units.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Separators turn into spaces, and a name left blank becomes the kind's name. A space that
    // lands on character 60 is trimmed after the cut, leaving 59.
    const NameCase cases[] = {
        {"slash and colon", ItemKind::text, QString("a/b:c"), {}, {}, "a b c"},
        {"backslash, tab, CR, LF", ItemKind::text, QString("a\\b\tc\rd\ne"), {}, {}, "a b c d e"},
        {"only slashes", ItemKind::text, QString("///"), {}, {}, "Text"},
        {"only colons, an image", ItemKind::image, QString(":::"), {}, {}, "Image"},
        {"60 characters kept", ItemKind::text, sixty + "bcd", {}, {}, sixty},
        {"cut through an emoji family keeps the whole cluster", ItemKind::text,
            QString(59, QChar('x')) + family + "tail", {}, {}, QString(59, QChar('x')) + family},
        {"space at the cut is trimmed", ItemKind::code, QString(59, QChar('y')) + " z", {}, {},
            QString(59, QChar('y'))},
        {"file name loses its extension", ItemKind::file, QString("Title"), {}, QString("report.final.pdf"),
            "report.final"},
        {"file name with a colon", ItemKind::image, {}, {}, QString("shot 12:30.png"), "shot 12 30"},
        {"dot file keeps its name", ItemKind::file, {}, {}, QString(".bashrc"), ".bashrc"},
        {"title taken from the text's first line", ItemKind::text, {}, QString("\n  first line\nsecond"), {},
            "first line"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(DocumentName::forItem(itemFor(c)), c.expected) << c.label;
}

TEST(DocumentName, ExtensionByKind)
{
    // Pictures take the extension of their blob's path, or png when it has none.
    struct { ItemKind kind; std::optional<QString> blob; QString expected; } cases[] = {
        {ItemKind::text, {}, "txt"},
        {ItemKind::code, {}, "txt"},
        {ItemKind::screenshot, QString("Blobs/ab/cd.jpg"), "jpg"},
        {ItemKind::image, QString("Blobs/ab/cd"), "png"},
        {ItemKind::color, {}, ""},
    };
    for (const auto& c : cases) {
        ClipItem item;
        item.kind = c.kind;
        item.blobPath = c.blob;
        EXPECT_EQ(DocumentName::extensionFor(item), c.expected) << ItemKinds::toText(c.kind).toStdString();
    }
}
