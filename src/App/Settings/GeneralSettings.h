#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "App/Onboarding/LoginItem.h"
#include "App/Settings/SettingsDelegate.h"
#include "App/Settings/SettingsForm.h"
#include "Platform/Accessibility.h"
#include "Model/Shortcut.h"

class Accessibility;
class QPushButton;
class QStackedLayout;
class Settings;
class SettingRow;
class SettingsGlyph;
class ShortcutRecorder;
class ToggleSwitch;

// The General pane: the global shortcut with its recorder, starting at login, and whether choosing an
// item pastes it. A newly recorded shortcut is stored and grabbed at once; the grab is released while
// recording, so the current shortcut does not summon the panel meanwhile.
class GeneralSettings final : public SettingsForm {
    Q_OBJECT

public:
    GeneralSettings(Settings& settings, SettingsDelegate* delegate, std::shared_ptr<Accessibility> accessibility,
                    QWidget* parent = nullptr);
    ~GeneralSettings() override;

    // Where the desktop keeps some copies from Tavrix, the pane says which; set before it is shown
    // (the window asks the session once). `text` is asked again whenever the pane refreshes and when
    // Tavrix's connection to the Wayland compositor comes or goes.
    void setMissedCopies(const std::optional<QString>& text);
    void setMissedCopies(std::function<std::optional<QString>()> text);
    SettingRow* captureRow() const { return captureRow_; }

    // The shortcut row's description: the conflict, the default's caveat, or what the shortcut does;
    // where the desktop binds shortcuts, what it made of this one; where nothing can bind one, how to
    // set it up in the desktop's own settings (with the line for `compositor` where it is known).
    static QString shortcutDescription(const Shortcut& shortcut, bool registered, const HotKeyBinding& binding = {},
        const QString& compositor = {});
    QString shortcutDescription() const;
    // Whether the shortcut row shows a problem: a combination another program holds, one the desktop
    // refused, or none that Tavrix can bind here.
    static bool shortcutNeedsAttention(bool registered, const HotKeyBinding& binding);

    Shortcut shortcut() const { return shortcut_; }
    bool shortcutRegistered() const { return shortcutRegistered_; }
    LoginItem::State loginState() const { return loginState_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }

    ShortcutRecorder* recorder() const { return recorder_; }
    SettingRow* shortcutRow() const { return shortcutRow_; }
    SettingRow* loginRow() const { return loginRow_; }
    ToggleSwitch* loginToggle() const { return loginToggle_; }
    SettingRow* pasteRow() const { return pasteRow_; }
    QPushButton* allowButton() const { return allowButton_; }

protected:
    void refresh() override;

private:
    void shortcutChanged(const Shortcut& shortcut);
    void loginToggled(bool on);
    void showShortcut();
    void showLogin();
    void showPaste();
    void showMissedCopies();

    Settings& settings_;
    QPointer<SettingsDelegate> delegate_;
    std::shared_ptr<Accessibility> accessibility_;
    Shortcut shortcut_;
    bool shortcutRegistered_;
    HotKeyBinding binding_;
    LoginItem::State loginState_;
    bool accessibilityGranted_;

    ShortcutRecorder* recorder_;
    SettingRow* shortcutRow_;
    ToggleSwitch* loginToggle_;
    SettingRow* loginRow_;
    QWidget* allowedLabel_;
    QPushButton* allowButton_;
    SettingRow* pasteRow_;
    SettingRow* captureRow_;
    std::function<std::optional<QString>()> missedCopies_;
    int connectionHandler_ = 0;
};
