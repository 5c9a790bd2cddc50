#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Appearance.h"

#include <QWidget>
#include <functional>

class OnboardingButton;
class OnboardingModel;
class SetupRow;
class ToggleSwitch;

// The last screen's two setup rows: pasting (what this session does when an item is chosen: typed
// Ctrl+V, marked done, or copy only, with the reason and a button that explains more) and opening at
// login (a switch bound to the model's login item, never marked done).
class ReadyControls final : public QWidget {
    Q_OBJECT

public:
    static constexpr double topPadding = 14;
    static constexpr double rowSpacing = 10;

    struct PasteTexts {
        QString title;
        QString detail;
        bool pastes = false; // choosing an item types it into the window the user came from
    };
    // What the paste row says in a session of `access`, on the Wayland compositor `compositor` (if any).
    static PasteTexts pasteTexts(Accessibility::Access access, const QString& compositor);
    static QString loginDetail(bool needsApproval);

    // `explainPaste` runs when the user asks to allow pasting: it informs and opens no address.
    ReadyControls(OnboardingModel& model, const Appearance& appearance, std::function<void()> explainPaste,
                  QWidget* parent = nullptr);

    SetupRow* pasteRow() const { return pasteRow_; }
    SetupRow* loginRow() const { return loginRow_; }
    ToggleSwitch* loginSwitch() const { return loginSwitch_; }
    // The "Details…" button of a copy-only session, while there is one.
    OnboardingButton* allowButton() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTrust();
    void relayout();

    OnboardingModel& model_;
    Appearance appearance_;
    std::function<void()> explainPaste_;
    SetupRow* pasteRow_;
    SetupRow* loginRow_;
    ToggleSwitch* loginSwitch_;
};
