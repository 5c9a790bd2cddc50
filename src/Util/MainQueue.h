#pragma once

#include <QObject>
#include <functional>

#include "Util/Lifetime.h"

// The main queue is the Qt event loop of the application object: blocks run on the main thread, in order,
// on a later turn of the loop (also when posted from the main thread itself).
namespace MainQueue {

void async(std::function<void()> block);
// Runs the block later on the main thread only while `receiver` still exists. A QObject is watched by Qt
// (take it on the main thread); a `Lifetime::Watch` may be taken earlier and posted from any thread.
void async(const QObject* receiver, std::function<void()> block);
void async(Lifetime::Watch receiver, std::function<void()> block);
// Runs the block on the main thread after `seconds`, only while `receiver` still exists.
void after(double seconds, const QObject* receiver, std::function<void()> block);
bool isCurrent();
// Turns the main loop on the calling thread for `seconds`, so that queued work runs meanwhile (an event loop
// with a timer, not a busy loop).
void runFor(double seconds);

} // namespace MainQueue
