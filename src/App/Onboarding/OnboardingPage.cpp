/*
 * Builds the widgets of a single onboarding step and stacks them in a column. The constructor
 * picks the words first, replacing the standard body where the model reports that the shortcut or
 * the tray differs from the usual case, then creates hero, title, body and controls as children
 * and gives each one a Staggered entrance. Later changes in the model reach the page only through
 * the two shortcutWasPressedChanged connections; everything else is read once, while building.
 * Geometry is set from resizeEvent alone, so the page needs a size before its parts have a place.
 */
#include "App/Onboarding/OnboardingPage.h"

#include "App/Onboarding/AppIconArt.h"
#include "App/Onboarding/MenuBarArt.h"
#include "App/Onboarding/OnboardingButton.h"
#include "App/Onboarding/OnboardingModel.h"
#include "App/Onboarding/OnboardingText.h"
#include "App/Onboarding/PanelPortrait.h"
#include "App/Onboarding/PrivacyArt.h"
#include "App/Onboarding/ReadyControls.h"
#include "App/Onboarding/ShortcutHint.h"
#include "App/Onboarding/Staggered.h"
#include "App/Onboarding/SummonArt.h"
#include "Store/Settings.h"
#include "Platform/Fonts.h"
#include "Platform/SummonHelp.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

// Standard wording for each step. The switch has no default, so a compiler can warn when a step is
// added without words; a value outside the enum falls through to empty texts.
OnboardingPage::Texts OnboardingPage::texts(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return {tr("A smarter clipboard\nfor your desktop"),
                tr("Tavrix keeps everything you copy, so you can find it again — five minutes later or last month.")};
    case OnboardingStep::summon:
        return {tr("Summon it instantly"), tr("One shortcut, over whatever you are doing. Type to search, and the "
                                              "first result is usually the one.")};
    case OnboardingStep::preview:
        return {tr("Look before you paste"), tr("Two rows that look alike are one keystroke apart. Press → to see "
                                                "which is which before you paste.")};
    case OnboardingStep::privacy:
        return {tr("Your clipboard stays yours"),
                tr("Everything stays on this computer — no account, no sync. Only the pages of links you copy are "
                   "fetched, for their previews. Password managers are skipped by default.")};
    case OnboardingStep::ready:
        return {tr("Always within reach"),
                tr("Tavrix lives in the system tray. No window, no taskbar entry, nothing in your way.")};
    }
    return {};
}

// Any tray place other than none keeps the standard body and ignores the program path. Without a
// tray, the way back in is appended to a common first sentence; arg() applies only to the appended
// sentence, not to the joined string.
QString OnboardingPage::readyBody(TrayPlace place, const std::optional<QString>& uninstalledProgram)
{
    if (place != TrayPlace::none)
        return texts(OnboardingStep::ready).body;
    const QString hidden = tr("This desktop has no system tray, so Tavrix runs out of sight: no window, no taskbar entry.");
    // A program run from where it was built has no entry in the app menu: its own path is the way back.
    if (uninstalledProgram)
        return hidden + QLatin1Char(' ') + tr("To open its settings, run “%1” again in a terminal.").arg(*uninstalledProgram);
    return hidden + QLatin1Char(' ') + tr("To open its settings, open Tavrix again from your app menu, or run “tavrix” in a terminal.");
}

std::optional<QString> OnboardingPage::uninstalledProgram()
{
    // locate() searches the user's and the system's application directories and returns an empty
    // string when none of them holds the entry, which is the case where the path is needed.
    if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QStringLiteral("app.tavrix.Tavrix.desktop")).isEmpty())
        return std::nullopt;
    return QCoreApplication::applicationFilePath();
}

QString OnboardingPage::desktopShortcutBody(const Shortcut& shortcut, const QString& compositor)
{
    const QString line = SummonHelp::configLine(compositor, shortcut.keyCode, shortcut.modifierKeys());
    const QString how = tr("This desktop doesn't let apps set a shortcut: in its keyboard settings, add one that "
                           "runs “%1”.").arg(SummonHelp::openCommand());
    // An empty configuration line means there is nothing to quote for this compositor, so only the
    // general instruction is shown. The two-argument arg() fills both places in one pass, so a
    // percent sign inside the line is not taken for a placeholder.
    return line.isEmpty() ? how : how + QLatin1Char(' ') + tr("For %1: %2").arg(compositor, line);
}

std::optional<QString> OnboardingPage::unboundBody(const HotKeyBinding& binding)
{
    using State = HotKeyBinding::State;
    // Both conditions must hold: the desktop route, and one of the three states without keys. A
    // removed binding on the desktop route gives the text, while the same state on another route
    // gives nullopt and the caller keeps its standard body.
    if (binding.route != HotKeyBinding::Route::desktop
        || (binding.state != State::refused && binding.state != State::unset && binding.state != State::removed))
        return std::nullopt;
    return tr("Your desktop hasn't given Tavrix's shortcut any keys. In its shortcut settings, give “%1” keys, "
              "or add a shortcut that runs “%2”.").arg(SummonHelp::shortcutName(), SummonHelp::openCommand());
}

OnboardingPage::OnboardingPage(OnboardingStep step, OnboardingModel& model, const Appearance& appearance,
                               std::function<void()> explainPaste, QWidget* parent)
    : QWidget(parent), step_(step), appearance_(appearance)
{
    Texts words = texts(step);
    // The route none case comes first; unboundBody accepts only the desktop route, so at most one
    // of the two replacements fits. With any other route or state the standard summon words stay.
    if (step == OnboardingStep::summon && model.shortcutRoute() == HotKeyBinding::Route::none)
        words.body = desktopShortcutBody(model.settings().panelShortcut(), SummonHelp::compositorFromEnvironment());
    else if (step == OnboardingStep::summon && unboundBody(model.shortcut()))
        words.body = *unboundBody(model.shortcut());
    if (step == OnboardingStep::ready)
        words.body = readyBody(model.trayPlace(), uninstalledProgram());
    hero_ = makeHero(model);
    title_ = new OnboardingText(AlignedText{words.title, Fonts::ui(24, Fonts::Weight::Bold), Qt::AlignHCenter},
                                Appearance::Level::Primary, appearance, this);
    body_ = new OnboardingText(AlignedText{words.body, Fonts::ui(13), Qt::AlignHCenter, 2}, Appearance::Level::Secondary,
                               appearance, this);
    controls_ = makeControls(model, std::move(explainPaste));

    const bool reduceMotion = appearance.reduceMotion;
    int index = 0;
    // The index grows even for a missing part, so a part's turn depends on its position alone:
    // title is always 1 and body 2. Controls may be null and then get no entrance.
    for (QWidget* part : {hero_, static_cast<QWidget*>(title_), static_cast<QWidget*>(body_), controls_}) {
        if (part)
            entrances_ << new Staggered(part, index, reduceMotion);
        ++index;
    }
}

QWidget* OnboardingPage::makeHero(OnboardingModel& model)
{
    switch (step_) {
    case OnboardingStep::welcome: return new AppIconArt(appearance_, this);
    case OnboardingStep::summon: {
        // Read afresh for every visit: the shortcut may have been changed in the settings meanwhile.
        auto* art = new SummonArt(model.settings().panelShortcut(), model.shortcutWasPressed(), appearance_, this);
        // The art starts from the state passed above and follows the model from here on. Qt drops
        // the connection when the art is deleted with its page.
        connect(&model, &OnboardingModel::shortcutWasPressedChanged, art, &SummonArt::setPressed);
        return art;
    }
    case OnboardingStep::preview: return new PanelPortrait(true, 0.44, true, appearance_, this);
    case OnboardingStep::privacy: return new PrivacyArt(appearance_, this);
    case OnboardingStep::ready: return new MenuBarArt(model.trayPlace(), appearance_, this);
    }
    return nullptr;
}

QWidget* OnboardingPage::makeControls(OnboardingModel& model, std::function<void()> explainPaste)
{
    switch (step_) {
    case OnboardingStep::summon: {
        auto* hint = new ShortcutHint(model.shortcutWasPressed(), appearance_, this);
        connect(&model, &OnboardingModel::shortcutWasPressedChanged, hint, &ShortcutHint::setPressed);
        // When the shortcut is free the hint alone is the controls widget, and recordButton_ stays
        // null.
        if (!model.shortcutTaken())
            return hint;
        // Pressing it here would do nothing: the hint says why, and the button leads to the recorder.
        hint->setTaken(model.settings().panelShortcut().displayString());
        auto* taken = new QWidget(this);
        auto* layout = new QVBoxLayout(taken);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        // The hint was created as a child of the page; moving it into the column makes the column
        // own it and lets the page place hint and button as one widget.
        hint->setParent(taken);
        layout->addWidget(hint, 0, Qt::AlignHCenter);
        recordButton_ = new OnboardingButton(tr("Record Another Shortcut…"), OnboardingButton::Style::small, appearance_, taken);
        // The lambda holds the model by reference, so the model must outlive the page. The
        // callback may be unset, in which case a click does nothing.
        connect(recordButton_, &OnboardingButton::clicked, this, [&model] {
            if (model.recordShortcut)
                model.recordShortcut();
        });
        layout->addWidget(recordButton_, 0, Qt::AlignHCenter);
        return taken;
    }
    case OnboardingStep::ready: {
        auto* controls = new ReadyControls(model, appearance_, std::move(explainPaste), this);
        return controls;
    }
    // The other steps have no controls; the constructor and relayout() both test for null.
    default: return nullptr;
    }
}

void OnboardingPage::finishEntrances()
{
    for (Staggered* entrance : entrances_)
        entrance->finish();
    // qobject_cast gives null for a hero of another type, so each call is made only on a hero that
    // has it.
    if (auto* art = qobject_cast<ArtWidget*>(hero_))
        art->finishEntrance();
    if (auto* summon = qobject_cast<SummonArt*>(hero_))
        summon->finishEntrance();
}

// Moving the page sends no resize event, so sliding it during a page change does not lay it out
// again.
void OnboardingPage::resizeEvent(QResizeEvent*)
{
    relayout();
}

void OnboardingPage::relayout()
{
    const int pageWidth = width();
    hero_->setGeometry(0, int(heroTop), pageWidth, int(heroHeight));

    const int titleWidth = int(pageWidth - 2 * wordsInset);
    // At a page width of 560 the title gets 560 - 72 = 488 and the body is capped at 400, which
    // centres it at x = 80.
    const int bodyWidth = int(std::min<double>(bodyMaxWidth, titleWidth));
    const int titleHeight = title_->heightForWidth(titleWidth);
    const int bodyHeight = body_->heightForWidth(bodyWidth);
    const QSize controlsSize = controls_ ? controls_->sizeHint() : QSize();
    // Must add up the same paddings and spacings that the placement below steps through, or the
    // block is no longer centred.
    double wordsHeight = wordsTopPadding + titleHeight + wordsSpacing + bodyHeight;
    if (controls_)
        wordsHeight += wordsSpacing + controlsSize.height();

    // The words sit between two equal spacers of at least 8 points below the picture. Words longer than
    // the room left rise into the picture's empty margin rather than run under the footer.
    const double below = heroTop + heroHeight;
    const double free = height() - below - wordsHeight;
    double top = below + std::max(minimumSpacer, free / 2);
    // The lower limit is applied last, so it wins over the upper spacer. With a height of 500 the
    // picture ends at 284: words 120 high leave 96 free and start at 284 + 48 = 332. Words 220
    // high would start at 292, but the limit 500 - 8 - 220 puts them at 272, 12 points into the
    // picture.
    top = std::min(top, height() - minimumSpacer - wordsHeight);
    double y = top + wordsTopPadding;
    title_->setGeometry(int(wordsInset), int(std::round(y)), titleWidth, titleHeight);
    y += titleHeight + wordsSpacing;
    body_->setGeometry((pageWidth - bodyWidth) / 2, int(std::round(y)), bodyWidth, bodyHeight);
    y += bodyHeight + wordsSpacing;
    if (controls_) {
        // Controls wider than the title's column are narrowed to it, so they keep the same side
        // margins.
        const int controlsWidth = std::min(controlsSize.width(), titleWidth);
        controls_->setGeometry((pageWidth - controlsWidth) / 2, int(std::round(y)), controlsWidth,
                               controlsSize.height());
    }
}
