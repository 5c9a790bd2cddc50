#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "App/Settings/SettingsDelegate.h"
#include "App/Settings/SettingsPane.h"

class Accessibility;
class ClipStore;
class QListWidget;
class QScrollArea;
class QToolButton;
class Settings;
class SettingsForm;
class SettingsLabel;

// The settings window: a sidebar of the four panes and the chosen pane beside it under its title. Each
// switch builds the pane afresh, so it starts from the stored values of that moment. Closing only hides
// the window; the chosen pane is kept for the next time. Its size is remembered under "TavrixSettings".
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* frameKey = "TavrixSettings";
    static constexpr int defaultWidth = 680;
    static constexpr int defaultHeight = 520;
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 420;

    SettingsWindow(ClipStore& store, Settings& settings, SettingsDelegate* delegate,
                   std::shared_ptr<Accessibility> accessibility, QWidget* parent = nullptr);

    std::optional<SettingsPane> pane() const { return pane_; }
    // As a click in the sidebar does; none clears the selection.
    void selectPane(std::optional<SettingsPane> pane);
    // The title over the detail area: the pane's, or "Settings" with none chosen.
    QString heading() const;
    SettingsForm* currentPane() const { return current_; }
    QListWidget* sidebar() const { return sidebar_; }
    // The status menu's button, shown when the desktop has no status icons.
    QToolButton* menuButton() const { return menuButton_; }

    // "x y width height", as the frame is stored.
    static QString frameText(const QRect& frame);
    static std::optional<QRect> frameFromText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void selectionChanged();
    void showPane();
    SettingsForm* buildPane(SettingsPane pane);
    void showMenuButtonIfNeeded();
    void restoreFrame();
    void saveFrame();

    ClipStore& store_;
    Settings& settings_;
    QPointer<SettingsDelegate> delegate_;
    std::shared_ptr<Accessibility> accessibility_;
    std::optional<SettingsPane> pane_ = SettingsPane::general;
    QWidget* sidebarColumn_;
    QListWidget* sidebar_;
    QToolButton* menuButton_;
    SettingsLabel* heading_;
    QScrollArea* detail_;
    SettingsForm* current_ = nullptr;
};
