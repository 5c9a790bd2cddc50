/*
 * Draws a focus ring over a control that otherwise paints itself. follow() attaches a Follower as
 * event filter; on a paint event the filter has the control paint first, then adds a rounded
 * outline if the control has the focus. Focus changes only request a repaint, and the colour comes
 * from the control's palette at that moment.
 */
#include "App/Settings/StyledFocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "App/Onboarding/FocusRing.h"
#include "App/Settings/SettingsStyle.h"

namespace {

// The style's controls round their corners by a few points; the ring follows them closely enough.
constexpr double cornerRadius = 4;

class Follower final : public QObject {
public:
    explicit Follower(QWidget& control)
        : QObject(&control)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* control = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            control->update();
            return false;
        // Calling event() directly passes by the event filters, so this filter is not entered
        // again.
        case QEvent::Paint: {
            // The control paints itself first; the ring goes over what it drew.
            const bool handled = static_cast<QObject*>(control)->event(event);
            if (control->hasFocus()) {
                QPainter painter(control);
                painter.setRenderHint(QPainter::Antialiasing);
                QPainterPath outline;
                outline.addRoundedRect(QRectF(control->rect()).adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
                FocusRing::paint(painter, outline, StyledFocusRing::colour(control->palette()));
            }
            // A handled paint is reported as handled, or Qt would deliver it again and the control
            // would paint over the ring.
            return handled;
        }
        default:
            return false;
        }
    }
};

} // namespace

namespace StyledFocusRing {

void follow(QWidget& control)
{
    // The control becomes the filter's parent, so the filter is deleted with it.
    control.installEventFilter(new Follower(control));
}

QColor colour(const QPalette& palette)
{
    return FocusRing::against(SettingsStyle::accent(palette),
        {palette.color(QPalette::Button), palette.color(QPalette::Window), palette.color(QPalette::Base),
         SettingsStyle::groupFill(palette)});
}

} // namespace StyledFocusRing
