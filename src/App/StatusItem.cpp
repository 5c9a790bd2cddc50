#include "App/StatusItem.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>

#include "Panel/Views/BrandMark.h"
#include "Panel/Views/GlyphSet.h"
#include "Platform/X11/XcbSession.h"
#include "Util/Log.h"
#include "Util/WallClock.h"
#include "Util/MainQueue.h"

namespace {

QStringList glyphResources()
{
    return {BrandMark::defaultResource(), glyphResource(u"doc.on.clipboard", GlyphWeight::Regular)};
}

// The one-colour mark drawn in the palette's text colour, as trays have no template images.
QPixmap tinted(QSvgRenderer& renderer, const QSize& size, double scale)
{
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), QApplication::palette().color(QPalette::WindowText));
    return pixmap;
}

} // namespace

StatusItem::StatusItem(Filler fill, QObject* parent)
    : QObject(parent), fill_(std::move(fill)), menu_(std::make_unique<QMenu>())
{
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItem::rebuild);
    tray_ = new QSystemTrayIcon(menuBarIcon(), this);
    tray_->setToolTip("Tavrix");
    tray_->setContextMenu(menu_.get());
    // A click opens the same menu, as a right click does.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            menu_->popup(QCursor::pos());
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::info(Log::ui(), "no system tray; a later launch of Tavrix opens its settings");
    rebuild();
    tray_->show(); // shows up when a tray appears later, too
}

StatusItem::~StatusItem()
{
    tray_->setContextMenu(nullptr);
}

bool StatusItem::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayPlace StatusItem::trayPlace() const
{
    if (!trayAvailable())
        return TrayPlace::none;
    const auto edgeOf = [](const QRect& shown) -> std::optional<TrayPlace> {
        const QScreen* screen = shown.isEmpty() ? nullptr : QGuiApplication::screenAt(shown.center());
        if (!screen)
            return std::nullopt;
        return shown.center().y() < screen->geometry().center().y() ? TrayPlace::topPanel : TrayPlace::bottomPanel;
    };
    // Where Tavrix's own icon shows, once the tray has taken it in. The tray's selection window is no guide
    // before then: some trays (trayer) keep it off every screen.
    if (const auto place = edgeOf(tray_->geometry()))
        return *place;
    // An XEmbed tray is a window whose place the server tells; a StatusNotifier host tells nothing.
    if (const auto place = edgeOf(XcbSession::systemTrayGeometry()))
        return *place;
    return TrayPlaces::forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

bool StatusItem::showMessage(const QString& title, const QString& text)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (!trayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    tray_->showMessage(title, text, QSystemTrayIcon::Warning);
    return true;
}

void StatusItem::scheduleRebuild()
{
    Q_ASSERT(MainQueue::isCurrent());
    if (rebuildScheduled_)
        return;
    rebuildScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildScheduled_ = false;
        rebuild();
    });
}

void StatusItem::rebuild()
{
    const std::optional<double> pauseEnds = fill_(*menu_);
    // A timed pause ends by itself: the menu then offers pausing again without any action.
    delete pauseEnd_;
    pauseEnd_ = nullptr;
    if (pauseEnds) {
        const double seconds = *pauseEnds - WallClock::now();
        if (seconds < 7 * 24 * 3600) {
            pauseEnd_ = new QTimer(this);
            pauseEnd_->setSingleShot(true);
            connect(pauseEnd_, &QTimer::timeout, this, &StatusItem::scheduleRebuild);
            pauseEnd_->start(int(std::max(0.0, seconds) * 1000) + 50);
        }
    }
}

void StatusItem::fill(QMenu& menu, const State& state, const std::function<void(const StatusMenu::Entry&)>& perform)
{
    std::vector<StatusMenu::Entry> entries = StatusMenu::entries(state.trusted, state.paused, state.count,
        state.shortcutRegistered, state.shortcutOpensPanel ? std::optional<Shortcut>(state.shortcut) : std::nullopt,
        state.connectionProblem, state.connecting);
    // A desktop that bound the shortcut has the keys that open the panel, which the user may have
    // changed in its settings since.
    if (state.shortcutOpensPanel && !state.desktopKeys.isEmpty())
        entries.front().keyHint = state.desktopKeys;
    StatusMenu::fill(menu, entries, perform);
}

QSize StatusItem::glyphSize(const QSizeF& own)
{
    if (own.height() <= 0)
        return QSize(glyphHeight, glyphHeight);
    return QSize(int(std::round(own.width() / own.height() * glyphHeight)), glyphHeight);
}

QIcon StatusItem::menuBarIcon()
{
    ensureGlyphResources();
    for (const QString& resource : glyphResources()) {
        if (!QFile::exists(resource))
            continue;
        QSvgRenderer renderer{resource};
        if (!renderer.isValid())
            continue;
        const QSize size = glyphSize(renderer.defaultSize());
        QIcon icon;
        for (const double scale : {1.0, 2.0})
            icon.addPixmap(tinted(renderer, size, scale));
        return icon;
    }
    return QIcon(QStringLiteral(":/app/app.tavrix.Tavrix.svg"));
}
