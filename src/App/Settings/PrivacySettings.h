#pragma once

#include "App/Settings/SettingsForm.h"

class ExcludedAppList;
class Settings;
class SettingRow;
class ToggleSwitch;

// The Privacy pane: pausing capture until it is resumed, hiding the panel from screen capture (which
// this desktop cannot do, so it is shown disabled), and the applications whose copies are never recorded.
class PrivacySettings final : public SettingsForm {
    Q_OBJECT

public:
    // `desktopTellsSources`: whether this desktop tells which application is in front, so copies have
    // a source the list can match; `howTold`, where it is worth saying, how it is told or why not.
    explicit PrivacySettings(Settings& settings, bool desktopTellsSources = true, const QString& howTold = {},
        QWidget* parent = nullptr);

    // The words under the list.
    static QString excludedNote(bool desktopTellsSources, const QString& howTold = {});

    QStringList excluded() const { return excluded_; }
    bool isPaused() const { return isPaused_; }
    bool hidesFromCapture() const { return hidesFromCapture_; }
    ToggleSwitch* pauseToggle() const { return pauseToggle_; }
    ToggleSwitch* hideToggle() const { return hideToggle_; }
    SettingRow* hideRow() const { return hideRow_; }
    ExcludedAppList* excludedApps() const { return editor_; }

protected:
    void refresh() override;

private:
    void pauseToggled(bool on);
    void showState();

    Settings& settings_;
    QStringList excluded_;
    bool isPaused_;
    bool hidesFromCapture_;
    ToggleSwitch* pauseToggle_;
    ToggleSwitch* hideToggle_;
    SettingRow* hideRow_;
    ExcludedAppList* editor_;
};
