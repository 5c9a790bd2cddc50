#include "App/Onboarding/OnboardingWindow.h"

#include "App/Onboarding/OnboardingSurface.h"
#include "App/Onboarding/OnboardingView.h"
#include "Panel/Views/RoundedShape.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

// A dialog of fixed size: tiling window managers float both (sway 1.7 floats an X11 window whose type is
// _NET_WM_WINDOW_TYPE_DIALOG, or whose WM_NORMAL_HINTS give min = max, or that is transient for another;
// as a normal resizable window it tiled it to the whole 1920x1080 output with the card in the top-left
// corner). Qt makes a dialog without a parent transient for the application's client leader.
OnboardingWindow::OnboardingWindow(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(OnboardingView::cardWidth, OnboardingView::cardHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Welcome to Tavrix"));
}

void OnboardingWindow::setContent(QWidget* content)
{
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
}

void OnboardingWindow::updateMask(bool compositing)
{
    if (compositing) {
        clearMask();
        return;
    }
    const QPainterPath card = RoundedShape::continuousRoundedRect(QRectF(rect()), OnboardingSurface::cornerRadius);
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    Q_EMIT closing();
    event->accept();
}

void OnboardingWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingWindow::mousePressEvent(QMouseEvent* event)
{
    // Presses that no control took land here: the whole background moves the window.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OnboardingWindow::resizeEvent(QResizeEvent*)
{
    if (content_)
        content_->setGeometry(rect());
}
