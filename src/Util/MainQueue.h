#pragma once

#include <QObject>
#include <functional>

// The main queue is the Qt event loop of the application object: blocks run on the main thread, in order,
// on a later turn of the loop (also when posted from the main thread itself).
namespace MainQueue {

void async(std::function<void()> block);
// Runs the block later on the main thread only while `guard` still exists.
void async(const QObject* guard, std::function<void()> block);
// Runs the block on the main thread after `seconds`, only while `guard` still exists.
void after(double seconds, const QObject* guard, std::function<void()> block);
bool isCurrent();
// Turns the main loop on the calling thread for `seconds`, so that queued work runs meanwhile (an event loop
// with a timer, not a busy loop).
void runFor(double seconds);

} // namespace MainQueue
