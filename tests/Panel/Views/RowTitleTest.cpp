/*
 * Checks the order in which RowTitle chooses a title, using a table of links and one plain text
 * item.
 */
#include <gtest/gtest.h>

#include "Panel/Views/RowTitle.h"
#include "Support/QtPrinters.h"

// Regression: a link row showed the page it was copied from (or its title) instead of the address that
// opening and pasting it use.
TEST(RowTitle, ALinkRowShowsTheAddressItOpensAndPastes)
{
    auto link = [](std::optional<QString> text, std::optional<QString> page, std::optional<QString> title) {
        ClipItem i;
        i.id = ClipItem::makeID();
        i.kind = ItemKind::link;
        i.text = text;
        i.source.url = page;
        // Set on each link but expected by no case, so a title taken from the page's name fails.
        i.source.pageTitle = QString("Page title");
        i.title = title;
        return i;
    };
    // "a b" is no address, so the page's address is preferred to it; without a page the text
    // itself is still shown. Only blank text gets as far as the item's title.
    const struct { const char* label; ClipItem item; QString expected; } table[] = {
        {"own address", link(QString("https://a.example/x"), QString("https://p.example/"), QString("T")),
            "https://a.example/x"},
        {"text that is no address: the page", link(QString("a b"), QString("https://p.example/"), {}),
            "https://p.example/"},
        {"no address at all: the text", link(QString("a b"), {}, {}), "a b"},
        {"blank: the display title", link(QString("  "), {}, QString("Its title")), "Its title"},
    };
    for (const auto& r : table)
        EXPECT_EQ(RowTitle::title(r.item), r.expected) << r.label;

    ClipItem text;
    text.kind = ItemKind::text;
    // A multi-line text is titled by the part before its first line break.
    text.text = "first line\nsecond";
    EXPECT_EQ(RowTitle::title(text), "first line");
}
