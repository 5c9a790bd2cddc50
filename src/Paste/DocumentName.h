#pragma once

#include "Model/ClipItem.h"

// The file name, without extension, of an item's temporary document: its file name without extension,
// else its display title; path and line separators become spaces; at most 60 user-perceived characters;
// the kind's word when nothing is left.
namespace DocumentName {

QString forItem(const ClipItem& item);
// The extension of the temporary document: "txt" for text and code, an image blob's own extension or
// "png"; empty for kinds that have no document.
QString extensionFor(const ClipItem& item);

} // namespace DocumentName
