// The panel window's rules in numbers and objects that are never shown: placement on screens of several
// widths, screen-capture visibility, the frame animator's steps and the hosting view's sizing.
#include "Diagnostics/SelfTest.h"

#include <QRect>
#include <algorithm>
#include <cmath>

#include "App/Onboarding/ToggleSwitch.h"
#include "App/Settings/PrivacySettings.h"
#include "Diagnostics/SelfTestPanelModel.h"
#include "Panel/ClipPanel.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelPlacement.h"
#include "Panel/PanelResizer.h"
#include "Panel/Views/PanelView.h"
#include "Store/Settings.h"

namespace SelfTest {

namespace {

// Space between the window's edge and its cards on the left and right. A frame's x plus this is
// where the list card starts.
constexpr double margin = 32;
constexpr double listCardWidth = 580;

} // namespace

void placementChecks()
{
    // The widths cover screens with room for the open preview and screens without. All are even,
    // so the centred positions are whole numbers, which QRect can hold exactly.
    for (const int width : {1512, 1440, 1280, 1680, 3840}) {
        const QRect visible(0, 0, width, 900);
        const double midX = visible.x() + visible.width() / 2.0;
        const QRect closed = PanelPlacement::placedFrame(visible, false, 400, 100);
        // Where the window starts when the list card is centred. On a 1512-wide screen that is 756
        // - 290 - 32 = 434.
        const double x = midX - listCardWidth / 2 - margin;
        expect(std::abs(closed.x() + margin + listCardWidth / 2 - midX) < 0.001,
            QStringLiteral("the list is centred on a %1pt screen").arg(width));
        for (const bool open : {false, true}) {
            const double cards = open ? 1016 : 580;
            const QRect frame = PanelPlacement::placedFrame(visible, open, 400, 100);
            const QString state = open ? QStringLiteral("open") : QStringLiteral("closed");
            // Opening may shift the list only if the cards would otherwise pass the right edge
            // less 12. At 1512 they end at 434 + 32 + 1016 = 1482, inside 1500, so the list must
            // stay put. At 1440 they would end at 1446, past 1428, so it may move.
            const bool mustMove = x + margin + cards > visible.x() + visible.width() - 12;
            expect(mustMove || std::abs(frame.x() - x) < 0.001,
                QStringLiteral("the list does not move when the preview is %1 (%2pt)").arg(state).arg(width));
            // Holds whether or not the list moved, so a shift that is allowed above must also be
            // large enough.
            expect(frame.x() + frame.width() - margin <= visible.x() + visible.width() - 12 + 0.001,
                QStringLiteral("the cards stay on screen (%1pt, %2)").arg(width).arg(state));
        }
    }
}

void captureVisibilityChecks(Settings& settings)
{
    UserDefaults& defaults = settings.defaults();
    const QString key = QString::fromLatin1(Settings::hideFromScreenCaptureKey);
    // The caller's settings are used directly, so the present value is kept and written back at
    // the end for whatever runs next.
    const bool remembered = defaults.boolForKey(key);
    ClipPanel panel;
    // The order matters: the value is written, the settings are told of the change, and only then
    // is the policy read back through them and handed to the panel.
    const auto setHidden = [&](bool hidden) {
        defaults.setBool(key, hidden);
        settings.notifyChanged();
        panel.applyScreenCapturePolicy(settings.hidesFromScreenCapture());
    };
    setHidden(false);
    expect(panel.sharingType() == 1 && !panel.hideFromCaptureRequested(), QStringLiteral("by default the panel can be screenshotted"));
    // An X server has no way to keep a window out of screenshots: the panel takes the request in but stays
    // capturable, and the settings row says so because it asks the same question.
    setHidden(true);
    // Built while the setting is on, so the row is examined in the state that the panel was just
    // given.
    const PrivacySettings pane(settings);
    const auto switches = pane.findChildren<ToggleSwitch*>();
    // The row is found by its accessible name. Renaming the label makes this false even when the
    // switch itself behaves correctly.
    const bool rowSaysSo = std::any_of(switches.begin(), switches.end(), [](const ToggleSwitch* toggle) {
        return toggle->accessibleName() == QStringLiteral("Hide from screenshots and recordings")
            && toggle->isEnabled() == ClipPanel::canHideFromScreenCapture();
    });
    // Sharing type 1 means capturable and 0 hidden. The expected value follows what the platform
    // reports, while the request itself must be recorded in both cases.
    expect(panel.hideFromCaptureRequested() && panel.sharingType() == (ClipPanel::canHideFromScreenCapture() ? 0 : 1) && rowSaysSo,
        QStringLiteral("on this platform the setting leaves the panel capturable and says so"));
    setHidden(false);
    expect(panel.sharingType() == 1 && !panel.hideFromCaptureRequested(),
        QStringLiteral("and turning it back off restores it without a relaunch"));
    defaults.setBool(key, remembered);
    settings.notifyChanged();
}

void resizeChecks()
{
    heading(QStringLiteral("Panel resize"));
    // A huge gap between ticks is capped at about 0.52, so one step covers roughly half the
    // remaining distance instead of all of it.
    expect(std::abs(PanelResizer::easeFactor(1e9) - 0.5232393713310302) < 1e-12,
        QStringLiteral("a zero first timestamp cannot become a single-frame jump"));
    const double floor = PanelResizer::easeFactor(0);
    // Going from 100 to 110 at this factor gives only about 0.88, yet the result must be at least
    // 101. A step therefore has to advance by a whole unit, or slow ticks could stall.
    expect(std::abs(floor - 0.0884351970916758) < 1e-12 && PanelResizer::stepValue(100, 110, floor) >= 101,
        QStringLiteral("a zero-length tick still advances"));
    const double k = PanelResizer::easeFactor(1.0 / 120);
    expect(std::abs(k - 0.169049610098708) < 1e-12, QStringLiteral("an ordinary 120Hz tick passes through untouched"));

    // The sum is 654 at the start (554 + 100) and at the target (315 + 339). One value falls by
    // 239 while the other grows by 239, and the exact comparison inside the loop demands that both
    // steps round alike on each frame.
    double y = 554, height = 100;
    bool topFixed = true;
    int frames = 0;
    // The limit of 600 turns an animation that fails to arrive into a failed check instead of an
    // endless loop.
    while ((y != 315 || height != 339) && frames < 600) {
        y = PanelResizer::stepValue(y, 315, k);
        height = PanelResizer::stepValue(height, 339, k);
        topFixed = topFixed && y + height == 654;
        ++frames;
    }
    expect(topFixed && frames < 600, QStringLiteral("filtering keeps the panel's top edge fixed on every frame"));

    // Short and long distances in both directions, because rounding that works when growing can
    // overshoot or stick when shrinking.
    const std::pair<int, int> walks[] = {{282, 320}, {320, 282}, {188, 464}, {464, 189}};
    for (const auto& [from, to] : walks) {
        double value = from;
        bool neverPasses = true, neverBack = true;
        int steps = 0;
        while (std::abs(value - to) > 0.5 && steps < 600) {
            const double next = PanelResizer::stepValue(value, to, k);
            // The comparison flips with the direction of travel. Standing still passes both tests
            // here, and the step limit is what catches a value that stops short.
            neverPasses = neverPasses && (to > from ? next <= to : next >= to);
            neverBack = neverBack && (to > from ? next >= value : next <= value);
            value = next;
            ++steps;
        }
        const QString walk = QStringLiteral("%1→%2").arg(from).arg(to);
        expect(neverPasses, walk + QStringLiteral(" never passes the target"));
        expect(neverBack, walk + QStringLiteral(" never moves away from it"));
        expect(steps < 600, walk + QStringLiteral(" settles rather than hunting"));
        // At most 30 ticks, a quarter of a second at 120 Hz.
        expect(steps < 31, walk + QStringLiteral(" settles in %1 frames").arg(steps));
    }
}

void hostingChecks(const std::shared_ptr<ClipStore>& store)
{
    // Declared before the hosting view, so it is destroyed after it and the model outlives the
    // widgets that refer to it.
    PanelUnderTest panel(store);
    auto* view = new PanelView(*panel.model, [](const ClipItem&) {});
    PanelHostingView hosting(view, *panel.model);
    hosting.setGeometry(0, 0, 644, 400);
    // Applies the style as showing the widget would, so sizing rules that come from styling are in
    // force although nothing appears on screen.
    hosting.ensurePolished();
    hosting.resize(644, 400);
    expect(hosting.leavesWindowFreeToResize(), QStringLiteral("the content fills the window rather than sizing it"));
}

} // namespace SelfTest
