/*
 * Funnels each source of change, namely the palette event, the motion answer and the two
 * compositor flags, into refresh(), which rebuilds the whole look and signals only when it differs
 * from the stored one.
 */
#include "Platform/AppearanceMonitor.h"

#include <QEvent>
#include <QGuiApplication>

#include "Platform/X11/Compositor.h"
#include "Platform/MotionPreference.h"

AppearanceMonitor& AppearanceMonitor::shared()
{
    // The first call needs the application to exist: it becomes the parent, and without it no
    // palette filter is installed.
    static AppearanceMonitor* monitor = [] {
        auto* m = new AppearanceMonitor(MotionPreference::desktopReducesMotion, qApp);
        m->setCompositing(Compositor::isRunning());
        m->setBlurBehind(Compositor::offersBlurBehind());
        MotionPreference::askDesktop(QDBusConnection::sessionBus(), [m] { m->refresh(); });
        return m;
    }();
    return *monitor;
}

AppearanceMonitor::AppearanceMonitor(MotionSource reducesMotion, QObject* parent)
    : QObject(parent), reducesMotion_(std::move(reducesMotion))
{
    if (qApp)
        qApp->installEventFilter(this);
    refresh();
}

AppearanceMonitor::~AppearanceMonitor()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void AppearanceMonitor::setCompositing(bool compositing)
{
    if (compositing_ == compositing)
        return;
    compositing_ = compositing;
    refresh();
}

void AppearanceMonitor::setBlurBehind(bool blurBehind)
{
    if (blurBehind_ == blurBehind)
        return;
    blurBehind_ = blurBehind;
    refresh();
}

void AppearanceMonitor::refresh()
{
    Appearance next = Appearance::fromPalette(QGuiApplication::palette(), reducesMotion_ && reducesMotion_());
    // The flags go in before the comparison, since fromPalette leaves both true and a stored false
    // would otherwise be lost at the next palette change.
    next.compositing = compositing_;
    next.blurBehind = blurBehind_;
    if (next == appearance_)
        return;
    appearance_ = next;
    Q_EMIT changed(appearance_);
}

bool AppearanceMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    // The palette event is only observed, so the application still handles it.
    return QObject::eventFilter(watched, event);
}
