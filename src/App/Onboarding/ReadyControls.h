#pragma once

#include "Platform/Appearance.h"

#include <QWidget>
#include <functional>

class OnboardingButton;
class OnboardingModel;
class SetupRow;
class ToggleSwitch;

// The last screen's two setup rows: automatic pasting (done once pasting into other windows works here;
// until then an "Allow…" button that explains why it does not) and opening at login (a switch bound to
// the model's login item, never marked done).
class ReadyControls final : public QWidget {
    Q_OBJECT

public:
    static constexpr double topPadding = 14;
    static constexpr double rowSpacing = 10;

    static QString pasteDetail(bool granted);
    static QString loginDetail(bool needsApproval);

    // `explainPaste` runs when the user asks to allow pasting: it informs and opens no address.
    ReadyControls(OnboardingModel& model, const Appearance& appearance, std::function<void()> explainPaste,
                  QWidget* parent = nullptr);

    SetupRow* pasteRow() const { return pasteRow_; }
    SetupRow* loginRow() const { return loginRow_; }
    ToggleSwitch* loginSwitch() const { return loginSwitch_; }
    // The "Allow…" button, while there is one.
    OnboardingButton* allowButton() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTrust(bool granted);
    void relayout();

    OnboardingModel& model_;
    Appearance appearance_;
    std::function<void()> explainPaste_;
    SetupRow* pasteRow_;
    SetupRow* loginRow_;
    ToggleSwitch* loginSwitch_;
};
