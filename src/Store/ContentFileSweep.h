#pragma once

#include <atomic>

class ClipStore;

// The sweep of a store's content files: removes the files of Blobs/ and Thumbnails/ written before it
// began that no item or site-icon record names, a few at a time on the library's queue, without
// waiting (see ContentFileSweep.cpp); not on an interim library nor during a repair, after which it
// runs again.
class ContentFileSweep {
public:
    explicit ContentFileSweep(ClipStore& store) : store_(store) {}
    ContentFileSweep(const ContentFileSweep&) = delete;
    ContentFileSweep& operator=(const ContentFileSweep&) = delete;

    // Queues the indexes the sweep's query looks the files up by, for a library that lacks them (at
    // once for a library without items).
    void indexPaths();
    // Starts a sweep unless one is under way.
    void start();
    // Waits until the sweep under way, if any, is done (or sees the store closing).
    void await();

private:
    struct Walk;
    void step(Walk& walk);

    ClipStore& store_;
    std::atomic<bool> sweeping_{false}; // a step of the sweep is queued or running
};
