#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>

#include "App/AlertBox.h"

namespace {

// What a label shows of its text.
QString shown(const QLabel& label)
{
    const bool rich = label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

} // namespace

// A library folder named "<b>BOLD</b>" showed in bold in the alert that says the library cannot be opened.
TEST(AlertBoxTest, TheDetailShowsAsWritten)
{
    const QString detail = "filesystem error: cannot create directories: Not a directory [/home/u/<b>BOLD</b>]\n"
                           "Library folder: /home/u/<b>BOLD</b> & <i>x";
    const auto box = AlertBox::make(QMessageBox::Critical, "Tavrix could not open your library.", detail);
    QStringList texts;
    for (const QLabel* label : box->findChildren<QLabel*>())
        texts << shown(*label);
    EXPECT_TRUE(texts.contains(detail)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Tavrix could not open your library."));
}
