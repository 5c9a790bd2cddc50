#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Clipboard helpers for X11 tests: another process (xclip) sets the clipboard, and a bounded wait
// that keeps the event loop turning.
namespace Xclip {

// Puts `bytes` on the CLIPBOARD selection as `target` ("" for plain UTF-8 text); xclip keeps serving it
// in the background until another client takes the selection. On X11 it returns once the server names
// the new owner. Answers whether the copy happened.
bool copy(const QByteArray& bytes, const QString& target = QString());
// Same, from a file.
bool copyFile(const QString& path, const QString& target);

} // namespace Xclip

// Turns the event loop until `condition` holds or `milliseconds` pass; answers the condition.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 10000);
