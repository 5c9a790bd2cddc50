#pragma once

#include <sys/types.h>

#include <QString>

// The programs that read every new clipboard as it comes, to keep a history of their own: `wl-paste
// --watch CMD` (cliphist and clipman run under it; CMD reads the contents wl-paste asked for) and
// wl-clip-persist. Their read of an item Tavrix pastes is no read by the
// window pasted into, which may ask only later.
namespace ClipboardWatchers {

// Whether process `pid`, or the process that started it, is such a program (by the name the kernel
// gives it). False for 0 or a process gone or not this user's.
bool isWatcher(pid_t pid);

// The kernel's name of process `pid`; empty when it cannot be read.
QString processName(pid_t pid);

} // namespace ClipboardWatchers
