#pragma once

#include <QByteArray>
#include <QString>

// The application database of this process only: two applications of the test's own ("Viewer" and
// "Editor", both opening plain text and https addresses; Editor the default for text, Viewer for https)
// in the test's data and config folders, and no system applications. GIO reads the database once, at
// first use, so install it before any lookup; installing again changes nothing.
namespace TestApplications {

void install();
// The folder of the desktop entries.
QString folder();
void writeFile(const QString& path, const QByteArray& text);
QByteArray desktopEntry(const char* name);

} // namespace TestApplications
