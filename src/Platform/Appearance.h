#pragma once

#include <QColor>
#include <QPalette>
#include <optional>

// The look every view paints with: light or dark, the foreground levels, separators and selection
// colours, taken from the application palette. A plain value; `AppearanceMonitor` keeps the current one.
struct Appearance {
    // The four strengths of a foreground: full, then successively fainter.
    enum class Level { Primary, Secondary, Tertiary, Quaternary };

    bool isDark = false;
    bool reduceMotion = false;
    // False when no compositing manager runs: surfaces are drawn opaque and without shadows.
    bool compositing = true;
    // False when the compositing manager blurs nothing behind windows: the material is then drawn
    // opaque, so that what lies behind the cards does not read through them.
    bool blurBehind = true;

    QColor foreground;                   // window text
    QColor windowBackground;             // window
    QColor selectedContentBackground;    // highlight
    QColor alternateSelectedControlText; // highlighted text
    QColor separator;                    // the foreground, faint
    QColor menuMaterial;                 // what card surfaces are filled with

    // `base` (the foreground unless given) at the level's strength.
    QColor level(Level level, const std::optional<QColor>& base = std::nullopt) const;
    // The level's alpha factor: 1, 0.55, 0.30, 0.12.
    static double levelAlpha(Level level);

    static Appearance fromPalette(const QPalette& palette, bool reduceMotion = false);
    // Fixed looks for tests and renders that must not depend on the desktop.
    static Appearance light();
    static Appearance dark();

    bool operator==(const Appearance&) const = default;
};
