#pragma once

#include <memory>

class WaylandConnection;

// The process's shared Wayland connection, ended by the compositor for a protocol error of the test's
// own making (binding a global it never offered), as a lost connection is.
struct LostConnection {
    std::shared_ptr<WaylandConnection> connection; // the one lost; none when none was up
    int lossesBefore = 0;                          // the keeper's count of losses before this one

    // Ends the shared connection and waits until it is gone; `connection` is none when none was up or
    // it did not end.
    static LostConnection lose();
    // Waits until the keeper has a new connection up after this loss.
    bool waitForNew(int milliseconds = 60000) const;
};
