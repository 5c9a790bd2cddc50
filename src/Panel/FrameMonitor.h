#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <optional>
#include <vector>

#include "Model/ItemKind.h"

// Stamps every frame a window draws (one update request after another, on the steady clock), so that an
// animation's frames can be counted and reported as one "[morph]" line.
class FrameMonitor final : public QObject {
    Q_OBJECT

public:
    explicit FrameMonitor(std::function<double()> clock = {}, QObject* parent = nullptr);

    // Watches `window`, replacing whatever was watched before: one monitor never counts a frame twice.
    void start(QWindow* window);
    bool isRunning() const { return !window_.isNull(); }
    const std::vector<double>& frameTimes() const { return frameTimes_; }

    // Writes the "[morph]" line for the frames since the last report (nothing with two or fewer) and
    // forgets them.
    void report(bool expanded, std::optional<ItemKind> kind, const std::function<void(const QString&)>& write);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<double()> clock_;
    QPointer<QWindow> window_;
    std::vector<double> frameTimes_;
};
