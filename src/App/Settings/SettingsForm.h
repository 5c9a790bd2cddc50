#pragma once

#include <QWidget>

class QVBoxLayout;
class SettingsSection;
class ToggleSwitch;

// The grouped form every settings pane is: its sections one under another, top-aligned. A pane
// re-reads what it shows of the live system state when it appears and whenever the application becomes
// active; neither ever writes a setting.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

    SettingsSection* addSection(const QString& header, bool clear = false);
    QList<SettingsSection*> sections() const { return sections_; }

protected:
    // An on/off switch that follows the form's palette.
    ToggleSwitch* makeSwitch();
    // Re-reads the live state; the default reads nothing.
    virtual void refresh() {}
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QVBoxLayout* layout_;
    QList<SettingsSection*> sections_;
    QList<ToggleSwitch*> switches_;
};
