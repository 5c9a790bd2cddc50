#include "Panel/ClipPanel.h"

#include "Panel/ClipPanelDismissing.h"
#include "Panel/PanelHostingView.h"
#include "Platform/X11/CompositedWindow.h"
#include "Platform/X11/Compositor.h"
#include "Platform/X11/FloatingWindow.h"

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
    const bool blurBehind = compositing && Compositor::offersBlurBehind();
    if (compositing != compositing_ || blurBehind != blurBehind_) {
        compositing_ = compositing;
        blurBehind_ = blurBehind;
        Q_EMIT compositingChanged(compositing_, blurBehind_);
    }
    updateMask();
}

void ClipPanel::updateMask()
{
    // The X shape (Qt's mask of a top-level window): the compositing manager shows the window only
    // there, so a manager that shades or outlines windows has nothing of the margin to work on.
    std::optional<QRegion> shape;
    if (compositing_ && paintedRegion_)
        shape = paintedRegion_();
    else if (!compositing_ && cardShapes_)
        shape = QRegion(cardShapes_().toFillPolygon().toPolygon());
    // An unmapped window takes its size at once and is painted before it shows; so does every window
    // where no X server stands between the request and the size.
    if (!isVisible() || !CompositedWindow::reportsConfiguredSizes())
        paintedSize_ = size();
    if (shape)
        *shape &= QRect(QPoint(0, 0), paintedSize_.boundedTo(size()));
    if (!shape || shape->isEmpty()) {
        if (!mask().isEmpty())
            clearMask();
    } else if (*shape != mask()) {
        // What leaves the shape leaves the frame's shape first: the frame never shows more than the window.
        const QRegion shown = mask().isEmpty() ? QRegion(rect()) : mask();
        if (isVisible() && (shown - *shape) != QRegion())
            CompositedWindow::shapeFrame(uint32_t(winId()), shown & *shape);
        setMask(*shape);
    }
    updateBlurBehind();
}

void ClipPanel::updateBlurBehind()
{
    std::vector<QRect> area;
    if (compositing_ && blurBehind_ && cardShapes_) {
        const QRegion cards(cardShapes_().toFillPolygon().toPolygon());
        area.assign(cards.begin(), cards.end());
    }
    if (area == blurArea_ || !testAttribute(Qt::WA_WState_Created))
        return;
    blurArea_ = area;
    CompositedWindow::setBlurBehind(uint32_t(winId()), blurArea_);
}

void ClipPanel::present()
{
    // States written while unmapped survive the map; the window manager drops them at each unmap.
    if (!isVisible()) {
        FloatingWindow::prepareBeforeMap(uint32_t(winId()));
        CompositedWindow::declareOwnShadow(uint32_t(winId()));
        if (compositing_)
            CompositedWindow::settleBeforeFirstPaint(uint32_t(winId()));
        updateBlurBehind();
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
    QTimer::singleShot(0, this, [window] {
        FloatingWindow::requestAfterMap(window);
        CompositedWindow::declareOwnShadow(window);
    });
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

bool ClipPanel::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (const std::optional<QSize> given = CompositedWindow::configuredSize(eventType, message, uint32_t(winId()))) {
        if (given->width() <= paintedSize_.width() && given->height() <= paintedSize_.height()) {
            paintedSize_ = *given;
        } else {
            // Grown: painted at the new size once Qt has taken it in, then shaped to it.
            QMetaObject::invokeMethod(
                this,
                [this, size = *given] {
                    repaint();
                    paintedSize_ = size;
                    updateMask();
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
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
