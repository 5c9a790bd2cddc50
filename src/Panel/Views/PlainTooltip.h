#pragma once

#include <QString>

// A tooltip that shows `text` exactly as written. Qt reads any tooltip that looks like markup as rich
// text, so an application or item name holding "<img src=…>" would otherwise load and show a file.
QString plainTooltip(const QString& text);
