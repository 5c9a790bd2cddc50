/*
 * Lays out one setting as a grid: title and description in the first column, a spacer in the
 * second, the control in the third. The constructor passes its description and tint through the
 * same setters that later changes use.
 */
#include "App/Settings/SettingRow.h"

#include <QGridLayout>

#include "App/Settings/SettingsLabel.h"

SettingRow::SettingRow(const QString& title, const std::optional<QString>& description,
                       const std::optional<QColor>& tint, QWidget* control, QWidget* parent)
    : QWidget(parent)
    , title_(new SettingsLabel(title, 13, Fonts::Weight::Regular, SettingsLabel::Tone::primary, this))
    , description_(new SettingsLabel({}, 11, Fonts::Weight::Regular, SettingsLabel::Tone::secondary, this))
    , control_(control)
    , tint_(tint)
{
    description_->setWordWrap(true);
    // The height the wrapped text asks for becomes its minimum, so the layout does not squeeze
    // lines away.
    description_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(3);
    layout->addWidget(title_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(description_, 1, 0);
    layout->setColumnStretch(0, 1);
    // The flexible space between the texts and the control, at least 8 points.
    layout->setColumnMinimumWidth(1, 8);
    // Without a control the row consists of its texts alone.
    if (control_) {
        control_->setParent(this);
        // On the title's line, at the trailing edge.
        layout->addWidget(control_, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    }
    setDescription(description);
    setTint(tint);
}

QString SettingRow::title() const
{
    return title_->text();
}

void SettingRow::setTitle(const QString& title)
{
    title_->setText(title);
}

std::optional<QString> SettingRow::description() const
{
    // isHidden() reports only an explicit hide. isVisible() would also be false while the pane
    // itself is not shown, and the description would seem to be missing.
    if (description_->isHidden())
        return std::nullopt;
    return description_->text();
}

void SettingRow::setDescription(const std::optional<QString>& description)
{
    description_->setText(description.value_or(QString()));
    // No description hides the label, whereas an empty string leaves it shown and is returned as
    // an empty string.
    description_->setVisible(description.has_value());
}

void SettingRow::setTint(const std::optional<QColor>& tint)
{
    tint_ = tint;
    description_->setColor(tint);
}

QColor SettingRow::descriptionColor() const
{
    return description_->color();
}
