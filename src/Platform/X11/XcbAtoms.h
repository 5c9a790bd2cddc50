#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <cstdint>
#include <mutex>

struct xcb_connection_t;

// The atoms of one X connection, interned once and remembered both ways (name to atom, atom to name).
// Any thread may use it: xcb itself is thread-safe, and the cache is guarded. Lookups do not hold the
// guard while waiting on the server, so a slow answer on one thread does not stall cached lookups on another.
class XcbAtoms {
public:
    explicit XcbAtoms(xcb_connection_t* connection); // not owned; must outlive the cache
    XcbAtoms(const XcbAtoms&) = delete;
    XcbAtoms& operator=(const XcbAtoms&) = delete;

    xcb_connection_t* connection() const { return connection_; }

    // The atom of that name, created when no client has yet; 0 when the server does not answer.
    uint32_t atom(const QByteArray& name);
    // The atom of that name only when it already exists on the server, otherwise 0. A missing name is
    // asked again next time: another client may create it meanwhile.
    uint32_t existingAtom(const QByteArray& name);
    // The name of an atom; empty for 0 or an atom the server does not know.
    QByteArray name(uint32_t atom);
    // The names of several atoms in order, asking the server for every unknown one at once.
    QList<QByteArray> names(const QList<uint32_t>& atoms);

private:
    uint32_t intern(const QByteArray& name, bool onlyIfExists);
    void remember(const QByteArray& name, uint32_t atom);

    xcb_connection_t* connection_;
    std::mutex mutex_;
    QHash<QByteArray, uint32_t> atoms_;
    QHash<uint32_t, QByteArray> names_;
};
