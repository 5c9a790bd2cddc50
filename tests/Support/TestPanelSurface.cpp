/*
 * Stands between a PanelModel and a test: typed text goes to the model as its query, and the
 * model's query changes come back into the field. Card geometry is worked out from the model at
 * each call, so painting region and mouse hits follow its current state.
 */
#include "Support/TestPanelSurface.h"

#include "Panel/PanelMetrics.h"
#include "Panel/PanelModel.h"

#include <QMouseEvent>
#include <QTimer>

TestPanelSurface::TestPanelSurface(PanelModel& model) : model_(model), field_(new QLineEdit(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text); });
    // setText emits no textEdited, so the two connections cannot loop; the comparison spares the
    // cursor, which setText would move to the end while the user types.
    QObject::connect(&model_, &PanelModel::queryChanged, this, [this] {
        if (field_->text() != model_.query())
            field_->setText(model_.query());
    });
}

QRectF TestPanelSurface::listCard() const
{
    const QSizeF inset = model_.canvasInset();
    constexpr double m = PanelMetrics::windowMargin;
    return QRectF(m + inset.width(), m + inset.height(), PanelMetrics::listCardWidth, model_.listCardHeight());
}

void TestPanelSurface::animateNext(Animation animation, std::function<void()> completion)
{
    animations << (animation == Animation::expand ? "expand" : animation == Animation::collapse ? "collapse" : "reshape");
    // Posted, not called, so the caller finishes its own work first; with this as context, the
    // completion is dropped if the surface is destroyed before it runs.
    if (completion)
        QTimer::singleShot(0, this, std::move(completion));
}

QPainterPath TestPanelSurface::cardShapes() const
{
    QPainterPath path;
    path.addRoundedRect(listCard(), 24, 24);
    if (model_.previewIsVisible())
        path.addRoundedRect(model_.previewCardRect().translated(listCard().topLeft()), 24, 24);
    return path;
}

std::optional<QRegion> TestPanelSurface::paintedRegion() const
{
    return QRegion(cardShapes().toFillPolygon().toPolygon());
}

void TestPanelSurface::resizeEvent(QResizeEvent*)
{
    const QRectF card = listCard();
    field_->setGeometry(QRectF(card.x() + 16, card.y() + 10, card.width() - 32, 30).toRect());
}

void TestPanelSurface::mousePressEvent(QMouseEvent* event)
{
    if (cardShapes().contains(event->position())) {
        ++presses;
        event->accept();
    } else {
        event->ignore();
    }
}
