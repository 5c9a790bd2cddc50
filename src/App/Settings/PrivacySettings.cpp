/*
 * Connects the privacy switches and the excluded-application list to the settings. The pane keeps
 * its own copies of the values: user changes are written through to the settings, while refresh
 * reads the pause and capture values again and showState puts them on the switches.
 */
#include "App/Settings/PrivacySettings.h"

#include <QSignalBlocker>

#include "App/Settings/ExcludedAppList.h"
#include "Store/Settings.h"
#include "App/Settings/SettingRow.h"
#include "App/Settings/SettingsLabel.h"
#include "App/Settings/SettingsSection.h"
#include "App/Onboarding/ToggleSwitch.h"
#include "Panel/ClipPanel.h"
#include "Platform/SessionWording.h"

namespace {

bool storedHideFromCapture(const Settings& settings)
{
    return settings.defaults().boolForKey(QString::fromLatin1(Settings::hideFromScreenCaptureKey));
}

} // namespace

QString PrivacySettings::excludedNote(bool desktopTellsSources, const QString& howTold)
{
    return SessionWording::excludedApps(desktopTellsSources, howTold);
}

PrivacySettings::PrivacySettings(Settings& settings, bool desktopTellsSources, const QString& howTold, QWidget* parent)
    : SettingsForm(parent)
    , settings_(settings)
    // Read once, when the pane is built; an emptied list stays empty.
    , excluded_(settings.excludedBundleIDs())
    , isPaused_(settings.isPaused())
    , hidesFromCapture_(storedHideFromCapture(settings))
{
    // makeSwitch also registers the switch with the form, which recolours it when the palette
    // changes.
    pauseToggle_ = makeSwitch();
    pauseToggle_->setAccessibleName(tr("Pause capturing"));
    connect(pauseToggle_, &ToggleSwitch::clicked, this, &PrivacySettings::pauseToggled);
    addSection(tr("Capture"))
        ->addRow(new SettingRow(tr("Pause capturing"),
                                tr("Nothing is recorded while paused. The status menu can pause for a set time instead."),
                                {}, pauseToggle_));

    // On X11 any client can read the screen, so the panel cannot hide from it; the stored value is kept.
    hideToggle_ = makeSwitch();
    hideToggle_->setAccessibleName(tr("Hide from screenshots and recordings"));
    hideToggle_->setEnabled(ClipPanel::canHideFromScreenCapture());
    hideRow_ = addSection(tr("On screen"))
                   ->add(new SettingRow(tr("Hide from screenshots and recordings"),
                                        tr("Not available on this desktop: any application can read what is on the screen."),
                                        {}, hideToggle_));

    SettingsSection* never = addSection(tr("Never capture from"));
    editor_ = never->add(new ExcludedAppList(excluded_, [this](const QStringList& ids) {
        // The list arrives whole and replaces the pane's copy first, so excluded() already agrees
        // with the settings when they are written.
        excluded_ = ids;
        settings_.setExcludedBundleIDs(ids);
    }));
    auto* note = never->add(new SettingsLabel(excludedNote(desktopTellsSources, howTold), 11, Fonts::Weight::Regular,
        SettingsLabel::Tone::secondary));
    note->setWordWrap(true);
    // Needs both switches to exist, so it follows all the building.
    showState();
}

void PrivacySettings::pauseToggled(bool on)
{
    // Pausing without an end time lasts until it is resumed; clearing the end time resumes.
    if (on)
        settings_.pause(std::nullopt);
    else
        settings_.setPausedUntil(std::nullopt);
    // Reads the state back instead of trusting `on`, so the switch shows what the settings really
    // hold.
    isPaused_ = settings_.isPaused();
    showState();
}

void PrivacySettings::refresh()
{
    // A pause can begin or end outside this pane, for instance from the status menu. The excluded
    // list is not read again; the copy made at construction and changed by the editor stays in
    // use.
    isPaused_ = settings_.isPaused();
    hidesFromCapture_ = storedHideFromCapture(settings_);
    showState();
}

void PrivacySettings::showState()
{
    // Setting a switch from code must not look like a user's choice; the blockers silence both
    // switches until the function returns.
    const QSignalBlocker pauseBlocker(pauseToggle_);
    pauseToggle_->setChecked(isPaused_);
    const QSignalBlocker hideBlocker(hideToggle_);
    hideToggle_->setChecked(hidesFromCapture_);
}
