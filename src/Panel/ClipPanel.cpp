#include "Panel/ClipPanel.h"

#include "Panel/ClipPanelDismissing.h"
#include "Panel/PanelHostingView.h"
#include "Platform/Compositor.h"
#include "Platform/FloatingWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QTimer>

ClipPanel::ClipPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                               | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("ClipPanel"));
    setWindowTitle(QStringLiteral("Tavrix"));
    // An ARGB window from the start: whether a compositor draws it is decided at each summon.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(initialWidth, initialHeight);
}

ClipPanel::~ClipPanel()
{
    qApp->removeEventFilter(this);
}

void ClipPanel::setHosting(PanelHostingView* hosting)
{
    hosting_ = hosting;
    hosting_->setParent(this);
    hosting_->setGeometry(rect());
}

void ClipPanel::applyScreenCapturePolicy(bool hideRequested)
{
    hideRequested_ = hideRequested;
    sharingType_ = hideRequested && canHideFromScreenCapture() ? 0 : 1;
}

void ClipPanel::refreshCompositing()
{
    const bool compositing = Compositor::isRunning();
    if (compositing != compositing_) {
        compositing_ = compositing;
        Q_EMIT compositingChanged(compositing_);
    }
    updateMask();
}

void ClipPanel::updateMask()
{
    if (compositing_ || !cardShapes_) {
        if (!mask().isEmpty())
            clearMask();
        return;
    }
    const QRegion region(cardShapes_().toFillPolygon().toPolygon());
    if (region != mask())
        setMask(region);
}

void ClipPanel::present()
{
    // States written while unmapped survive the map; the window manager drops them at each unmap.
    if (!isVisible()) {
        FloatingWindow::prepareBeforeMap(uint32_t(winId()));
        show();
    }
    raise();
    activateWindow();
}

void ClipPanel::setWindowFrame(const QRect& frame)
{
    setGeometry(frame);
}

void ClipPanel::mousePressEvent(QMouseEvent* event)
{
    // Reached only by presses that no card took.
    event->accept();
    dismiss();
}

void ClipPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClipPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
    const uint32_t window = uint32_t(winId());
    QTimer::singleShot(0, this, [window] { FloatingWindow::requestAfterMap(window); });
}

void ClipPanel::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

void ClipPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (hosting_)
        hosting_->setGeometry(rect());
    updateMask();
}

bool ClipPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Presses are judged before any card sees them: the margin, the gap between the cards and an enlarged
    // canvas without its card dismiss.
    if (event->type() == QEvent::MouseButtonPress && hosting_ && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (hosting_->hitTest(hosting_->mapFromGlobal(press->globalPosition())) == HitDecision::dismiss) {
            dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClipPanel::dismiss()
{
    if (dismisser_)
        dismisser_->dismissPanel();
}
