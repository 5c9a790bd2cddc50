#include "App/AlertBox.h"

#include <QTextDocument>

std::unique_ptr<QMessageBox> AlertBox::make(QMessageBox::Icon icon, const QString& message, const QString& detail)
{
    auto box = std::make_unique<QMessageBox>(icon, QStringLiteral("Tavrix"), message);
    box->setTextFormat(Qt::PlainText);
    // The informative text takes no format of its own: escaped, it reads as written, line breaks kept.
    box->setInformativeText(Qt::convertFromPlainText(detail));
    return box;
}
