/*
 * Checks how an Appearance is derived from a QPalette and how AppearanceMonitor follows later
 * changes. The first two tests work on values alone: a palette goes through fromPalette, or a
 * ready-made appearance is asked for its levels. The monitor test changes the palette of the whole
 * application, so it runs under a PaletteGuard that keeps the change from reaching other tests.
 */
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "Platform/Appearance.h"
#include "Platform/AppearanceMonitor.h"
#include "Support/ViewTesting.h"

namespace {

// The highlight pair is the same in every palette, so selection colours can be compared with
// constants while window and text vary.
QPalette paletteWith(const QColor& window, const QColor& text)
{
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Highlight, QColor(10, 100, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Restores the application palette the test changed.
class PaletteGuard {
public:
    PaletteGuard() : saved_(QApplication::palette()) {}
    ~PaletteGuard() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

} // namespace

TEST(Appearance, ReadsDarkAndColoursFromThePalette)
{
    const struct { QColor window, text; bool dark; } table[] = {
        {QColor(245, 245, 245), QColor(20, 20, 20), false},
        {QColor(40, 40, 44), QColor(240, 240, 240), true},
        {Qt::black, Qt::white, true},
    };
    for (const auto& r : table) {
        const Appearance a = Appearance::fromPalette(paletteWith(r.window, r.text));
        EXPECT_EQ(a.isDark, r.dark) << r.window.name().toStdString();
        EXPECT_EQ(a.foreground, r.text);
        EXPECT_EQ(a.windowBackground, r.window);
        EXPECT_EQ(a.selectedContentBackground, QColor(10, 100, 200));
        EXPECT_EQ(a.alternateSelectedControlText, QColor(Qt::white));
        // rgb() ignores alpha, so hue and opacity are checked apart: the separator is the text
        // colour at about a tenth of its strength.
        EXPECT_EQ(a.separator.rgb(), r.text.rgb());
        EXPECT_NEAR(a.separator.alphaF(), 0.10, 0.01);
        EXPECT_EQ(a.menuMaterial.rgb(), r.window.rgb());
        EXPECT_LT(a.menuMaterial.alpha(), 255);
    }
    EXPECT_FALSE(Appearance::light().isDark);
    EXPECT_TRUE(Appearance::dark().isDark);
}

TEST(Appearance, LevelsAreTheBaseAtFallingStrengths)
{
    const Appearance a = Appearance::light();
    const struct { Appearance::Level level; double alpha; } table[] = {
        {Appearance::Level::Primary, 1.0},
        {Appearance::Level::Secondary, 0.55},
        {Appearance::Level::Tertiary, 0.30},
        {Appearance::Level::Quaternary, 0.12},
    };
    for (const auto& r : table) {
        EXPECT_EQ(a.level(r.level).rgb(), a.foreground.rgb());
        // The tolerance leaves room for alpha rounded to 8 bits: 0.55 would become 140/255, about
        // 0.549.
        EXPECT_NEAR(a.level(r.level).alphaF(), r.alpha, 0.005);
        // On a selected row the base is the selected-text colour.
        const QColor selected = a.level(r.level, a.alternateSelectedControlText);
        EXPECT_EQ(selected.rgb(), a.alternateSelectedControlText.rgb());
        EXPECT_NEAR(selected.alphaF(), r.alpha, 0.005);
    }
}

TEST(AppearanceMonitor, IsRebuiltWhenThePaletteChanges)
{
    // Declared before the first setPalette, so it saves the untouched palette; being destroyed
    // last, it restores it after the monitor is gone.
    PaletteGuard guard;
    QApplication::setPalette(paletteWith(QColor(250, 250, 250), QColor(10, 10, 10)));
    bool reduce = true;
    // The lambda captures the variable by reference, so the assignment further down is what the
    // monitor gets the next time it asks.
    AppearanceMonitor monitor([&] { return reduce; });
    EXPECT_FALSE(monitor.appearance().isDark);
    EXPECT_TRUE(monitor.appearance().reduceMotion);

    QSignalSpy changed(&monitor, &AppearanceMonitor::changed);
    reduce = false;
    QApplication::setPalette(paletteWith(QColor(30, 30, 30), QColor(235, 235, 235)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(monitor.appearance().isDark);
    EXPECT_FALSE(monitor.appearance().reduceMotion);
    EXPECT_EQ(monitor.appearance().foreground, QColor(235, 235, 235));
    // A palette change may be announced more than once, so only a minimum is required here; the
    // later checks count exactly, from a fresh starting value.
    EXPECT_GE(changed.count(), 1);

    const qsizetype before = changed.count();
    monitor.setCompositing(false);
    EXPECT_FALSE(monitor.appearance().compositing);
    EXPECT_EQ(changed.count(), before + 1);
    monitor.refresh(); // nothing changed: no signal
    EXPECT_EQ(changed.count(), before + 1);
}
