/*
 * Reads tooltips back through Qt's rich text parser and expects exactly the characters put in, so
 * markup in an item's text is shown, not interpreted.
 */
#include <QTextDocument>
#include <gtest/gtest.h>

#include "Panel/Views/PlainTooltip.h"
#include "Support/QtPrinters.h"

TEST(PlainTooltip, ShowsMarkupAsTheCharactersItIsMadeOf)
{
    for (const char* text : {"<b>x</b><img src=\"file:///usr/share/pixmaps/debian-logo.png\">", "a & b < c",
             "Open with Editor (Ctrl+O)", "two\nlines"}) {
        QTextDocument shown;
        shown.setHtml(plainTooltip(QString::fromUtf8(text)));
        EXPECT_EQ(shown.toPlainText(), QString::fromUtf8(text)) << text;
    }
    EXPECT_EQ(plainTooltip(QString()), QString());
}
