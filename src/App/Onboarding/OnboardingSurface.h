#pragma once

#include <QRectF>

class QPainter;
struct Appearance;

// The backdrop of the onboarding card, bottom to top: the material (the window colour: there is no
// blur behind windows here), the window colour at 0.86, and the aurora wash. It never moves when the
// screens change. Then the card's edge: a one-pixel line just inside it, primary at 8 %.
namespace OnboardingSurface {

inline constexpr double cornerRadius = 26;
inline constexpr double tintOpacity = 0.86;
inline constexpr double borderOpacity = 0.08;

void paint(QPainter& painter, const QRectF& card, const Appearance& appearance);
void paintBorder(QPainter& painter, const QRectF& card, const Appearance& appearance);

} // namespace OnboardingSurface
