#pragma once

class QColor;
class QPalette;
class QWidget;

// The focus ring of a control the desktop's style paints (a push button, a tool button, a combo box):
// the style's own focus mark can be a faint line (Fusion's shows under 3:1 against the control it
// marks), so `FocusRing`'s ring is drawn over the control, inside its edge, while it holds the focus.
namespace StyledFocusRing {

// From now on `control` paints the ring after its own painting whenever it has the keyboard focus.
void follow(QWidget& control);

// The ring's colour on `palette`: the accent, made to show against the control's fill, the window, the
// text background and the grouped rows' fill, in either appearance.
QColor colour(const QPalette& palette);

} // namespace StyledFocusRing
