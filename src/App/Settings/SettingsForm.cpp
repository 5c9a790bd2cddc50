/*
 * Gives the panes their common frame: a column of sections, switches that follow the palette, and
 * calls to the pane's refresh() when it is shown or the application becomes active.
 */
#include "App/Settings/SettingsForm.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <QVBoxLayout>

#include "App/Onboarding/ToggleSwitch.h"
#include "App/Settings/SettingsSection.h"
#include "App/Settings/SettingsStyle.h"
#include "Platform/Appearance.h"

SettingsForm::SettingsForm(QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(20, 6, 20, 20);
    layout_->setSpacing(18);
    layout_->addStretch(1);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
}

SettingsSection* SettingsForm::addSection(const QString& header, bool clear)
{
    auto* section = new SettingsSection(header, clear, this);
    // Goes in before the closing stretch, which keeps the sections at the top: the first lands at
    // index 0, the second at 1.
    layout_->insertWidget(layout_->count() - 1, section);
    sections_.append(section);
    return section;
}

ToggleSwitch* SettingsForm::makeSwitch()
{
    auto* toggle = new ToggleSwitch(Appearance::fromPalette(palette()));
    toggle->setBackdrop(SettingsStyle::groupFill(palette())); // the switches sit in the grouped rows
    toggle->setFixedSize(toggle->sizeHint());
    switches_.append(toggle);
    return toggle;
}

void SettingsForm::changeEvent(QEvent* event)
{
    // Switches are handed their colours when made, so a new palette has to be passed on to them.
    if (event->type() == QEvent::PaletteChange) {
        for (ToggleSwitch* toggle : switches_) {
            toggle->setAppearance(Appearance::fromPalette(palette()));
            toggle->setBackdrop(SettingsStyle::groupFill(palette()));
        }
    }
    QWidget::changeEvent(event);
}

void SettingsForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window, and do
    // not trigger a refresh here.
    if (!event->spontaneous())
        refresh();
}
