/*
 * Tests a button that records a keyboard shortcut, from the raw key event to the signals it sends.
 * The first tests call its decision steps without a widget: pressFromKeyEvent turns scan code, Qt
 * key and modifiers into a key code and flags, and decide turns those into refuse, cancel, reset
 * or accept. The widget tests then send such keys to a recorder in a live dialog and check what a
 * user would notice: label, tone, stored shortcut and where the keyboard goes. They rely on SetUp
 * having activated the dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "App/Settings/ShortcutRecorder.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

namespace {

using Outcome = ShortcutRecorder::Outcome;
// Shortcut has other names for two of these keys: Super is its command and Alt its option, while
// Ctrl is control and not command.
constexpr auto super = Shortcut::command;
constexpr auto ctrl = Shortcut::control;
constexpr auto alt = Shortcut::option;
constexpr auto shift = Shortcut::shift;

// X scan codes (evdev + 8) of a few keys.
constexpr quint32 scanV = 47 + 8, scanK = 37 + 8, scanSpace = 57 + 8, scanEscape = 1 + 8, scanBackspace = 14 + 8,
                  scanReturn = 28 + 8, scanTab = 15 + 8, scanLessGreater = 86 + 8, scanControl = 29 + 8;

TEST(ShortcutRecorderDecision, KeysAreDecidedInOrder)
{
    struct Case {
        const char* name;
        std::optional<std::uint16_t> keyCode;
        std::uint64_t modifiers;
        ShortcutRecorder::Decision expected;
    };
    // Escape and Backspace are decided before the modifiers are looked at, so Super+Escape still
    // cancels and does not become a shortcut. Another key needs a known code and at least one of
    // Super, Ctrl or Alt; Shift does not count. Bits outside the modifiers are dropped: super |
    // 0x108 gives the same shortcut as super.
    const Case cases[] = {
        {"V alone", 9, 0, {Outcome::refuse, std::nullopt}},
        {"Shift+V", 9, shift, {Outcome::refuse, std::nullopt}},
        {"Super with an unnamed key", 52, super, {Outcome::refuse, std::nullopt}},
        {"Super with no key code", std::nullopt, super, {Outcome::refuse, std::nullopt}},
        {"Escape", 53, 0, {Outcome::cancel, std::nullopt}},
        {"Super+Escape still cancels", 53, super, {Outcome::cancel, std::nullopt}},
        {"Backspace", 51, 0, {Outcome::reset, Shortcut::defaultShortcut()}},
        {"Alt+Backspace", 51, alt, {Outcome::reset, Shortcut::defaultShortcut()}},
        {"Ctrl+Alt+Space", 49, ctrl | alt, {Outcome::accept, Shortcut{49, ctrl | alt}}},
        {"Ctrl+Shift+K", 40, ctrl | shift, {Outcome::accept, Shortcut{40, ctrl | shift}}},
        {"device-dependent bits dropped", 9, super | 0x0000'0108, {Outcome::accept, Shortcut{9, super}}},
        {"forward delete is an ordinary key", 117, super, {Outcome::accept, Shortcut{117, super}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutRecorder::decide(c.keyCode, c.modifiers), c.expected) << c.name;
}

TEST(ShortcutRecorderDecision, PressesTakeTheGlobalGrabsModifiersAndTheKeysPosition)
{
    struct Case {
        const char* name;
        quint32 scanCode;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::uint16_t> keyCode;
        std::uint64_t flags;
        bool modifierOnly;
    };
    // The scan code decides, not the letter: 0x043c is a Cyrillic letter, yet scan code 55 still
    // gives key code 9, the same as V. When the scan code is 0, the Qt key is used for Escape and
    // Backspace, so a recording can still be cancelled or reset, but not for V. modifierOnly tells
    // a lone Ctrl from a key without a code, as both have no key code.
    const Case cases[] = {
        {"Ctrl is control, not command", scanK, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, 40, ctrl | shift, false},
        {"Super is command", scanV, Qt::Key_V, Qt::MetaModifier, 9, super, false},
        {"Alt is option", scanSpace, Qt::Key_Space, Qt::AltModifier, 49, alt, false},
        {"a non-Latin layout's letter is its key's position", scanV, 0x043c, Qt::MetaModifier, 9, super, false},
        {"a key without a code", scanLessGreater, Qt::Key_Less, Qt::MetaModifier, std::nullopt, super, false},
        {"Escape without a scan code", 0, Qt::Key_Escape, {}, 53, 0, false},
        {"Backspace without a scan code", 0, Qt::Key_Backspace, {}, 51, 0, false},
        {"another key without a scan code", 0, Qt::Key_V, Qt::MetaModifier, std::nullopt, super, false},
        {"Ctrl alone", scanControl, Qt::Key_Control, Qt::ControlModifier, std::nullopt, ctrl, true},
    };
    for (const Case& c : cases) {
        const auto press = ShortcutRecorder::pressFromKeyEvent(c.scanCode, c.key, c.modifiers);
        EXPECT_EQ(press.keyCode, c.keyCode) << c.name;
        EXPECT_EQ(press.modifiers, c.flags) << c.name;
        EXPECT_EQ(press.modifierOnly, c.modifierOnly) << c.name;
    }
}

TEST(ShortcutRecorderDecision, TheShakeIsAtRestAtBothEnds)
{
    EXPECT_NEAR(ShortcutRecorder::shakeOffset(0), 0, 1e-9);
    EXPECT_NEAR(ShortcutRecorder::shakeOffset(1), 0, 1e-9);
    // The points fit 5·sin(4πt), two full swings: at 0.125 the sine is 1 and the offset 5, at
    // 0.375 it is -1 and the offset -5, and at both ends it is 0, so the button does not jump when
    // the shake starts or stops.
    EXPECT_NEAR(ShortcutRecorder::shakeOffset(0.125), 5, 1e-9);
    EXPECT_NEAR(ShortcutRecorder::shakeOffset(0.375), -5, 1e-9);
}

// A recorder in a dialog with a default button and a text field beside it.
class ShortcutRecorderWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The widgets have the dialog as parent and are deleted with it, so the raw pointers below
        // stay good for the length of a test.
        auto* layout = new QVBoxLayout(&dialog);
        recorder = new ShortcutRecorder(Shortcut{9, super | shift}, &dialog);
        field = new QLineEdit(&dialog);
        auto* ok = new QPushButton("OK", &dialog);
        // As the default button, OK would close the dialog on Return, which makes a key that slips
        // past the recorder visible.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(recorder);
        layout->addWidget(field);
        layout->addWidget(ok);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        recorder->setFocus();
    }

    void startRecording()
    {
        QTest::mouseClick(recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
    }

    // A key press and release as the X server reports them, sent to the focused widget.
    void press(quint32 scanCode, int key, Qt::KeyboardModifiers modifiers = {}, QWidget* target = nullptr)
    {
        QWidget* to = target ? target : QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        // Built by hand because QTest::keyClick takes no scan code, and the recorder reads the
        // key's position from it.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, scanCode, 0, 0);
        QApplication::sendEvent(to, &down);
        // The release is sent as well, since a button is clicked by the release of the space bar.
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0);
        QApplication::sendEvent(to, &up);
    }

    QDialog dialog;
    ShortcutRecorder* recorder = nullptr;
    QLineEdit* field = nullptr;
};

TEST_F(ShortcutRecorderWidget, ShowsTheShortcutAndRecordsOnClick)
{
    EXPECT_EQ(recorder->label(), "Super+Shift+V");
    EXPECT_EQ(recorder->toolTip(), "Click to record a new shortcut");
    QSignalSpy started(recorder, &ShortcutRecorder::recordingStarted);
    startRecording();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(recorder->label(), "Press keys…");
    EXPECT_EQ(recorder->toolTip(), "Press a combination, or Escape to cancel");
}

TEST_F(ShortcutRecorderWidget, ARefusedPressShowsTheHintWhileRecordingGoesOn)
{
    startRecording();
    press(scanV, Qt::Key_V);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->label(), "Needs Super, Ctrl or Alt");
    EXPECT_EQ(recorder->tone(), ShortcutRecorder::Tone::refused);

    // A second refusal does not extend the hint: it clears 0.45 s after the first. (On a machine too
    // busy to press again within the hint, the second press is a first refusal of its own.)
    QTest::qWait(150);
    if (recorder->isRejected()) {
        press(scanV, Qt::Key_V, Qt::ShiftModifier);
        // After a wait of 150 ms, at most 300 of the 450 ms are left, well within the limit of
        // 350. A hint started anew by the second press would have nearly 450 left and fail here.
        EXPECT_LE(recorder->refusalTimeLeft(), ShortcutRecorder::refusalMilliseconds - 100);
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder->label(), QString("Press keys…"), 3000);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->tone(), ShortcutRecorder::Tone::primary);
}

TEST_F(ShortcutRecorderWidget, AnAcceptedPressIsWrittenAndEndsTheRecording)
{
    QSignalSpy changed(recorder, &ShortcutRecorder::shortcutChanged);
    QSignalSpy ended(recorder, &ShortcutRecorder::recordingEnded);
    startRecording();
    press(scanSpace, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Shortcut>(), (Shortcut{49, ctrl | alt}));
    EXPECT_EQ(recorder->label(), "Ctrl+Alt+Space");
    ASSERT_EQ(ended.count(), 1);
    // The argument tells whether the shortcut changed: true here, false in the tests below where
    // the same keys are recorded or the window is hidden.
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    // The space bar's release did not click the button into recording again.
    EXPECT_FALSE(recorder->isRecording());
}

TEST_F(ShortcutRecorderWidget, EscapeBackspaceAndASecondClickEndAsTheyShould)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        Shortcut expected;
        int changes;
    };
    const Shortcut other{40, ctrl | shift};
    const Case cases[] = {
        {"Super+Escape cancels", [&] { press(scanEscape, Qt::Key_Escape, Qt::MetaModifier); }, other, 0},
        {"Alt+Backspace resets", [&] { press(scanBackspace, Qt::Key_Backspace, Qt::AltModifier); },
            Shortcut::defaultShortcut(), 1},
        {"a click ends it unchanged", [&] { QTest::mouseClick(recorder, Qt::LeftButton); }, other, 0},
    };
    for (const Case& c : cases) {
        // Each round starts from Ctrl+Shift+K, which differs from the default, so a reset counts
        // as one change. The spies come after this call and do not see it.
        recorder->setShortcut(other);
        QSignalSpy changed(recorder, &ShortcutRecorder::shortcutChanged);
        QSignalSpy ended(recorder, &ShortcutRecorder::recordingEnded);
        startRecording();
        c.act();
        EXPECT_FALSE(recorder->isRecording()) << c.name;
        EXPECT_EQ(recorder->shortcut(), c.expected) << c.name;
        EXPECT_EQ(changed.count(), c.changes) << c.name;
        EXPECT_EQ(ended.count(), 1) << c.name;
    }
}

TEST_F(ShortcutRecorderWidget, RecordingTheSameShortcutChangesNothing)
{
    QSignalSpy changed(recorder, &ShortcutRecorder::shortcutChanged);
    QSignalSpy ended(recorder, &ShortcutRecorder::recordingEnded);
    startRecording();
    // These are the keys the recorder was made with. The press is accepted and ends the recording,
    // but nothing has to be stored, so shortcutChanged stays silent.
    press(scanV, Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended.at(0).at(0).toBool());
}

TEST_F(ShortcutRecorderWidget, EveryKeyIsSwallowedWhileRecording)
{
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    startRecording();
    // Modifiers alone, Return and Tab: no refusal from the modifiers, no default button, no focus move.
    press(scanControl, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(recorder->label(), "Press keys…");
    // keyClick sends the keys without a scan code and press sends them with one; both kinds have
    // to be swallowed.
    QTest::keyClick(recorder, Qt::Key_Return);
    QTest::keyClick(recorder, Qt::Key_Tab);
    press(scanReturn, Qt::Key_Return);
    press(scanTab, Qt::Key_Tab);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), recorder);
    EXPECT_TRUE(recorder->isRecording());
    // A key sent straight to the text field does not reach it either.
    press(scanK, Qt::Key_K, {}, field);
    EXPECT_TRUE(field->text().isEmpty());
}

// After the press that ended a recording the filter waited for that key's release; when the release
// never came, the next press of the key anywhere in Tavrix was swallowed.
TEST_F(ShortcutRecorderWidget, TheKeyThatEndedARecordingIsGivenBackWithoutItsRelease)
{
    const struct {
        const char* name;
        bool deactivate; // the window loses the keyboard first
        bool repeat;     // the key then arrives as a repeat, as a held key does
    } cases[] = {{"the next press", false, false}, {"focus lost", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field->clear();
        recorder->setFocus();
        startRecording();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, scanK, 0, 0);
        QApplication::sendEvent(recorder, &down); // accepted; its release is lost
        ASSERT_FALSE(recorder->isRecording());
        if (c.deactivate) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(&dialog, &deactivate);
        }
        // A fresh press shows by itself that the key had gone up. A repeat does not, so in the
        // second round it is the lost focus that has to end the wait. The text "k" is what the
        // field inserts.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_K, {}, scanK, 0, 0, "k", c.repeat);
        QApplication::sendEvent(field, &again);
        EXPECT_EQ(field->text(), "k");
    }
}

TEST_F(ShortcutRecorderWidget, ClosingTheWindowWhileRecordingGivesTheKeyboardBack)
{
    QSignalSpy ended(recorder, &ShortcutRecorder::recordingEnded);
    startRecording();
    // Hiding ends the recording like a cancel, with false. The keys typed afterwards reach the
    // field, which they could not if the recorder still took every key.
    dialog.hide();
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_EQ(ended.count(), 1);
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    dialog.show();
    QTest::keyClicks(field, "ok");
    EXPECT_EQ(field->text(), "ok");
}

TEST_F(ShortcutRecorderWidget, EachStateIsDrawn)
{
    ViewTesting::PinnedFonts fonts;
    const auto dump = [&](const char* name) {
        const QImage image = recorder->grab().toImage();
        ViewTesting::dump(image, "settings", QString("recorder-") + name);
        EXPECT_GE(image.width(), 96) << name;
    };
    dump("idle");
    startRecording();
    dump("recording");
    press(scanV, Qt::Key_V);
    dump("refused");
    // The click ends the recording; otherwise the refusal would be drawn in place of the conflict.
    QTest::mouseClick(recorder, Qt::LeftButton);
    recorder->setConflict(true);
    dump("conflict");
}

TEST_F(ShortcutRecorderWidget, AConflictShowsOrangeUntilARefusalShowsRed)
{
    recorder->setConflict(true);
    EXPECT_EQ(recorder->tone(), ShortcutRecorder::Tone::conflict);
    startRecording();
    press(scanV, Qt::Key_V);
    EXPECT_EQ(recorder->tone(), ShortcutRecorder::Tone::refused);
    QTest::mouseClick(recorder, Qt::LeftButton);
    // A refusal outranks a conflict but does not clear it: once the recording ends, the conflict
    // tone is back.
    EXPECT_EQ(recorder->tone(), ShortcutRecorder::Tone::conflict);
}

} // namespace
