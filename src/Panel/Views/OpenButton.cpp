/*
 * Paints a capsule with an application's icon and a title, plus a chevron part when the options
 * call for a menu, and turns clicks into the two callbacks. Sizes, painting, hit testing and
 * tooltips all rest on mainRect and menuRect, which are derived from the current options on each
 * call. The main part reports an open without an application, while a menu entry reports the one
 * it names. The main part acts on release, the chevron already on press.
 */
#include "Panel/Views/OpenButton.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "Panel/Views/ApplicationLabel.h"
#include "Panel/Views/GlyphSet.h"
#include "Panel/Views/KeyHint.h"
#include "Panel/Views/OpenMenu.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/RoundedShape.h"
#include "Platform/Fonts.h"

namespace {

constexpr double fillOpacity = 0.07;
constexpr double outlineOpacity = 0.08;
constexpr double dividerOpacity = 0.12;
constexpr double dividerHeight = 14;
constexpr double chevronSize = 10;

QFont titleFont()
{
    return Fonts::ui(12, Fonts::Weight::Medium);
}

// Tooltips are parsed as rich text when they look like it: application names go in escaped.
QString plainToolTip(const QString& text)
{
    // The surrounding tag makes Qt treat the text as rich text every time. Without it, a name
    // holding an ampersand could be shown with its escape sequence spelled out.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString menuText(const QString& name)
{
    // A single ampersand in a menu text marks the next letter as a shortcut and is not drawn.
    // "R&D" is passed as "R&&D" and appears as "R&D".
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString nameOf(const QUrl& url)
{
    return ApplicationLabel::of(url).name;
}

} // namespace

OpenButton::OpenButton(std::function<void(const std::optional<QUrl>&)> onOpen, std::function<void()> onReveal,
    QWidget* parent)
    : QWidget(parent)
    , onOpen_(std::move(onOpen))
    , onReveal_(std::move(onReveal))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void OpenButton::setOptions(const OpenOptions& options)
{
    // Equal options leave size and picture untouched. Different ones can change the title's width
    // and the presence of the menu part, so the parent layout is told as well.
    if (options == options_)
        return;
    options_ = options;
    updateGeometry();
    update();
}

void OpenButton::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    update();
}

void OpenButton::setOpacity(double opacity)
{
    if (opacity != opacity_) {
        opacity_ = opacity;
        update();
    }
}

QString OpenButton::title() const
{
    return OpenMenu::openTitle(options_.launches, nameOf(options_.primary));
}

bool OpenButton::hasMenu() const
{
    return OpenMenu::hasMenu(options_);
}

double OpenButton::rightPadding() const
{
    return hasMenu() ? 8 : 12;
}

QRectF OpenButton::mainRect() const
{
    // For a title 80.3 wide this is 10 + 16 + 7 + 81 + 8 = 122 with a menu, and 126 without one.
    // The font must be the one paintEvent uses, or the text would not fit its space.
    const double width = leftPadding + iconSide + iconSpacing
        + std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(title())) + rightPadding();
    // In this class height is the constant 30, which hides QWidget::height(), so the button's
    // parts do not follow the widget's actual height.
    return QRectF(0, 0, width, height);
}

QRectF OpenButton::menuRect() const
{
    if (!hasMenu())
        return {};
    // Leaves one unit for the divider: with a main part ending at 122, the divider fills 122 to
    // 123 and the menu part runs from 123 to 151. The null rectangle returned above is how
    // sizeHint recognises a button without a menu.
    return QRectF(mainRect().right() + 1, 0, menuWidth, height);
}

QSize OpenButton::sizeHint() const
{
    const QRectF menu = menuRect();
    return QSize(int(std::ceil(menu.isNull() ? mainRect().right() : menu.right())), int(height));
}

void OpenButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    // The capsule is drawn at the hinted size, not the widget's own, so it still fits the two
    // parts when a layout gives the widget more room.
    const QRectF all(QPointF(0, 0), QSizeF(sizeHint()));
    painter.fillPath(RoundedShape::capsule(all), primaryAt(appearance_, fillOpacity));

    const QRectF main = mainRect();
    const QRectF icon(leftPadding, (height - iconSide) / 2, iconSide, iconSide);
    const ApplicationLabel& label = ApplicationLabel::of(options_.primary);
    if (!label.icon.isNull()) {
        const double dpr = devicePixelRatioF();
        // Asked for in device pixels, 32 by 32 at a ratio of 2, and drawn into 16 by 16 logical
        // units so that the icon stays sharp. The source rectangle covers the pixmap whatever size
        // came back.
        const QPixmap pixmap = label.icon.pixmap((icon.size() * dpr).toSize());
        painter.drawPixmap(icon, pixmap, QRectF(pixmap.rect()));
    }
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(appearance_.level(Appearance::Level::Primary));
    painter.drawText(QPointF(icon.right() + iconSpacing, centredBaseline(font, height / 2)), title());

    if (hasMenu()) {
        painter.fillRect(QRectF(main.right(), (height - dividerHeight) / 2, 1, dividerHeight),
            primaryAt(appearance_, dividerOpacity));
        paintGlyph(painter, menuRect(), u"chevron.down", chevronSize, GlyphWeight::Semibold,
            appearance_.level(Appearance::Level::Secondary));
    }

    // The outline lies inside the capsule's edge.
    QPen pen(primaryAt(appearance_, outlineOpacity), 1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(RoundedShape::capsule(all.adjusted(0.5, 0.5, -0.5, -0.5)));
}

void OpenButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    // Checked before the main part, and returning here leaves pressedMain_ alone, so the release
    // that follows does not start an open.
    if (hasMenu() && menuRect().contains(p)) {
        showMenu();
        return;
    }
    pressedMain_ = mainRect().contains(p);
}

void OpenButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Both press and release must fall on the main part, so dragging off it before letting go
    // cancels the open. The flag is cleared before the callback runs and cannot carry over to a
    // later release.
    const bool clicked = pressedMain_ && mainRect().contains(event->position());
    pressedMain_ = false;
    if (clicked && onOpen_)
        onOpen_(std::nullopt);
}

bool OpenButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The chevron has its own tip, and the rest of the button explains the open action.
        // Returning true marks the event as handled, so the base class does not process it too.
        const QString tip = hasMenu() && menuRect().contains(help->pos()) ? tr("Open With")
                                                                          : OpenMenu::openToolTip(title());
        QToolTip::showText(help->globalPos(), plainToolTip(tip), this);
        return true;
    }
    return QWidget::event(event);
}

QMenu* OpenButton::buildMenu()
{
    // One menu exists at a time, and building a new one destroys the last, so pointers to an
    // earlier menu or its actions must not be kept. Deleting the initial null pointer does
    // nothing, and the last menu goes with the button as its child.
    delete menu_;
    menu_ = new QMenu(this);
    for (const OpenMenu::Entry& entry : OpenMenu::menuEntries(options_, nameOf)) {
        switch (entry.kind) {
        case OpenMenu::Entry::Kind::application: {
            // Copied for the lambda to capture by value: the entry lives only as long as this
            // loop, while the action can be triggered much later.
            const QUrl app = entry.application;
            QAction* action = menu_->addAction(ApplicationLabel::of(app).icon, menuText(entry.title));
            connect(action, &QAction::triggered, this, [this, app] {
                if (onOpen_)
                    onOpen_(app);
            });
            break;
        }
        case OpenMenu::Entry::Kind::separator: menu_->addSeparator(); break;
        case OpenMenu::Entry::Kind::reveal: {
            QAction* action = menu_->addAction(menuText(entry.title));
            connect(action, &QAction::triggered, this, [this] {
                if (onReveal_)
                    onReveal_();
            });
            break;
        }
        }
    }
    return menu_;
}

void OpenButton::showMenu()
{
    QMenu* menu = buildMenu();
    // popup returns at once, without waiting for a choice, and the chosen action arrives through
    // its triggered signal. The menu opens at the lower left corner of the chevron part.
    menu->popup(mapToGlobal(menuRect().bottomLeft().toPoint()));
}
