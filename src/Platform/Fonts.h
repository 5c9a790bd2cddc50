#pragma once

#include <QFont>
#include <QString>

// The fonts of the panel and the other windows. Sizes are pixel sizes (one point of the design is one
// logical pixel), so text is as large at every screen density as the design says.
namespace Fonts {

enum class Weight { Regular, Medium, Semibold, Bold };

// The desktop's UI font at `pixels`.
QFont ui(double pixels, Weight weight = Weight::Regular);
// The desktop's fixed-width font at `pixels`.
QFont monospace(double pixels, Weight weight = Weight::Regular);

// Pins both families (tests and renders that must look the same everywhere); empty restores the desktop's.
void setFamilies(const QString& uiFamily, const QString& monospaceFamily);

QFont::Weight qtWeight(Weight weight);

} // namespace Fonts
