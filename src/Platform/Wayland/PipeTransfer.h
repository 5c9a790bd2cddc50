#pragma once

#include <QByteArray>
#include <functional>
#include <sys/types.h>
#include <future>

#include "Platform/PasteboardContents.h"

// Clipboard data handed between programs over a pipe, as Wayland hands it: bounded in time and size
// on the reading side, never blocking the thread that asked on the writing side.
namespace PipeTransfer {

// Reads `fd` to its end and closes it: at most `maximumBytes` (tooLarge past that), waiting at most
// `silenceSeconds` for each next piece and `totalSeconds` in all (timedOut past either).
PasteboardRead readAll(int fd, qint64 maximumBytes, double silenceSeconds, double totalSeconds);

// Writes `bytes` to `fd` on a thread of its own and closes it; a reader that stops reading for
// `silenceSeconds`, or goes away, ends the write. Takes ownership of `fd`.
void writeAllDetached(int fd, QByteArray bytes, double silenceSeconds);
// The same, then `taken` runs on that thread once the reader has let go of the pipe (it has taken the
// bytes), or at most `silenceSeconds` after the write ended; told the reader (0 when none was seen) and
// whether it is a clipboard watcher (ClipboardWatchers).
void writeAllDetached(int fd, QByteArray bytes, double silenceSeconds, std::function<void(pid_t reader, bool watcher)> taken);
// The same for bytes still being made: the thread waits for them first.
void writeAllDetached(int fd, std::shared_future<QByteArray> bytes, double silenceSeconds);

} // namespace PipeTransfer
