#pragma once

#include <QObject>
#include <functional>

#include "Platform/Appearance.h"

// Keeps the current `Appearance` of the process: built from the application palette at first use and
// rebuilt whenever the palette changes (a switch between light and dark). Main thread only.
class AppearanceMonitor : public QObject {
    Q_OBJECT
public:
    using MotionSource = std::function<bool()>;

    static AppearanceMonitor& shared();
    static const Appearance& current() { return shared().appearance(); }

    explicit AppearanceMonitor(MotionSource reducesMotion = nullptr, QObject* parent = nullptr);
    ~AppearanceMonitor() override;

    const Appearance& appearance() const { return appearance_; }
    // Set by whoever learns whether a compositing manager runs (the panel window).
    void setCompositing(bool compositing);
    // Set the same way: whether the compositing manager blurs what lies behind the cards.
    void setBlurBehind(bool blurBehind);
    // Re-reads the palette and the motion preference.
    void refresh();

Q_SIGNALS:
    void changed(const Appearance& appearance);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MotionSource reducesMotion_;
    bool compositing_ = true;
    bool blurBehind_ = true;
    Appearance appearance_;
};
