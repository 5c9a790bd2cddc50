#include "App/Onboarding/OnboardingWindow.h"

#include "App/Onboarding/OnboardingSurface.h"
#include "Panel/Views/RoundedShape.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QWindow>

OnboardingWindow::OnboardingWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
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
