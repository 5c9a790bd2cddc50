#pragma once

#include <QMessageBox>
#include <memory>

// A message box whose texts show as they are: a detail such as a folder's name or an error from
// outside is never read as markup.
namespace AlertBox {

std::unique_ptr<QMessageBox> make(QMessageBox::Icon icon, const QString& message, const QString& detail);

} // namespace AlertBox
