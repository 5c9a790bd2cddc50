#pragma once

#include <memory>

#include "App/Settings/SettingsForm.h"
#include "App/Settings/SettingsStyle.h"

class Accessibility;
class Settings;
class SettingRow;
class SettingsGlyph;

// The About pane: who Tavrix is and which version, the one-line health verdict (is capture running,
// can Tavrix paste) and the privacy promise.
class AboutSettings final : public SettingsForm {
    Q_OBJECT

public:
    // The health row, paused tested first.
    struct Verdict {
        QString title;
        QString symbol;
        SettingsStyle::SystemColor color;
        QString detail;
        bool operator==(const Verdict&) const = default;
    };
    static Verdict verdict(bool isPaused, bool accessibilityGranted);

    // "<short version> (<build>)", with "1.0" and "1" for what is missing.
    static QString version(const QString& shortVersion, const QString& build);
    static QString version();

    // `settings` and `accessibility` are read again whenever the pane appears or the application
    // becomes active.
    AboutSettings(bool accessibilityGranted, bool isPaused, Settings& settings,
                  std::shared_ptr<Accessibility> accessibility, QWidget* parent = nullptr);

    QString healthDetail() const { return verdict(isPaused_, accessibilityGranted_).detail; }
    SettingRow* healthRow() const { return healthRow_; }

protected:
    void refresh() override;

private:
    void showHealth();

    Settings& settings_;
    std::shared_ptr<Accessibility> accessibility_;
    bool accessibilityGranted_;
    bool isPaused_;
    SettingRow* healthRow_;
    SettingsGlyph* healthSymbol_;
};
