#pragma once

#include <QString>
#include <QStringList>

// The Exec key of a freedesktop desktop entry: a command line in the entry's own quoting (arguments
// with reserved characters in double quotes, `%` doubled) under the string escapes of every value.
namespace DesktopExec {

// The value to write for `arguments`, the program first.
QString encode(const QStringList& arguments);

// The arguments of a written value (string escapes undone, quotes removed, `%%` made `%`, field codes
// such as %f dropped); empty when the quoting is broken.
QStringList decode(const QString& value);

} // namespace DesktopExec
