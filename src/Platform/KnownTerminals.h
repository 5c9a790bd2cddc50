#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Platform/PasteKey.h"

// The terminal emulators Tavrix knows by name: one list for all that treats a terminal as one, the key
// that pastes into it (`choosePasteKey`) and the capture's rule that its longer copies are code.
namespace KnownTerminals {

// The key the terminal `name` pastes the clipboard with: Ctrl+Shift+V, or none for one that pastes only
// the primary selection from the keyboard. Nothing when no known terminal goes by that name. `name` is an
// application id, a WM_CLASS instance or class, or a desktop-file id, in any case.
std::optional<PasteKey> pasteKey(const QString& name);

bool isTerminal(const QString& name);

// Every name of the list, in lower case.
QStringList names();

} // namespace KnownTerminals
