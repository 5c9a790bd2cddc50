#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "Panel/OpenOptions.h"
#include "Platform/Appearance.h"

class QMenu;

// The expanded card's open button, on a capsule: the default application's icon and "Open in <name>"
// (or "Open <name>" for an application item), which opens the item; then, when there are other
// applications or a file to show, a divider and a chevron that pulls down the "Open With" menu.
class OpenButton : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 30;
    static constexpr double iconSide = 16;
    static constexpr double iconSpacing = 7;
    static constexpr double leftPadding = 10;
    static constexpr double menuWidth = 28;

    OpenButton(std::function<void(const std::optional<QUrl>&)> onOpen, std::function<void()> onReveal,
        QWidget* parent = nullptr);

    void setOptions(const OpenOptions& options);
    const OpenOptions& options() const { return options_; }
    void setAppearance(const Appearance& appearance);
    // How strongly it is drawn (it fades in and out with the expanded card's header).
    void setOpacity(double opacity);

    QString title() const;
    bool hasMenu() const;
    // The main part's label padding on the right: 8 before the menu part, 12 without it.
    double rightPadding() const;
    QRectF mainRect() const;
    QRectF menuRect() const;
    QSize sizeHint() const override;

    // The pull-down menu, built for the current options (for tests: the menu's entries and actions).
    QMenu* buildMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showMenu();

    std::function<void(const std::optional<QUrl>&)> onOpen_;
    std::function<void()> onReveal_;
    OpenOptions options_;
    Appearance appearance_ = Appearance::light();
    double opacity_ = 1;
    bool pressedMain_ = false;
    QMenu* menu_ = nullptr;
};
