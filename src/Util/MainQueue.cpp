/*
 * Posts blocks to the application object's thread and, for the guarded forms, asks whether the
 * receiver is still there when the block's turn comes, not when it is posted. The guarded and
 * delayed forms all go through the plain async, so they need the application object to exist.
 */
#include "Util/MainQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace MainQueue {

void async(std::function<void()> block)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

void async(const QObject* receiver, std::function<void()> block)
{
    QPointer<const QObject> weak(receiver);
    async([weak, block = std::move(block)] {
        if (weak)
            block();
    });
}

void async(Lifetime::Watch receiver, std::function<void()> block)
{
    async([receiver, block = std::move(block)] {
        if (receiver)
            block();
    });
}

void after(double seconds, const QObject* receiver, std::function<void()> block)
{
    QPointer<const QObject> weak(receiver);
    const int ms = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0));
    // The timer is started from a queued block, so the calling thread needs no event loop of its
    // own. The delay therefore counts from the turn in which that block runs.
    async([weak, ms, block = std::move(block)] {
        if (!weak)
            return;
        QTimer::singleShot(ms, QCoreApplication::instance(), [weak, block] {
            if (weak)
                block();
        });
    });
}

bool isCurrent()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(std::max(0, int(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace MainQueue
