#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class SettingsLabel;

// One labelled setting of a pane: the title with an optional description under it, and the control at
// the trailing edge. The description wraps rather than being cut off; it is drawn in `tint`, or in the
// secondary text colour without one. Every text is plain text.
class SettingRow final : public QWidget {
    Q_OBJECT

public:
    SettingRow(const QString& title, const std::optional<QString>& description, const std::optional<QColor>& tint,
               QWidget* control, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDescription(const std::optional<QString>& description);
    void setTint(const std::optional<QColor>& tint);

    QString title() const;
    std::optional<QString> description() const;
    std::optional<QColor> tint() const { return tint_; }
    // The colour the description is drawn in.
    QColor descriptionColor() const;
    SettingsLabel* titleLabel() const { return title_; }
    SettingsLabel* descriptionLabel() const { return description_; }
    QWidget* control() const { return control_; }

private:
    SettingsLabel* title_;
    SettingsLabel* description_;
    QWidget* control_;
    std::optional<QColor> tint_;
};
