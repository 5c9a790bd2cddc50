/*
 * Resolves names to atoms and atoms to names, trying the cache first and the server second. Both
 * directions take the lock to look, let it go while waiting for replies, and take it again to
 * record the answers through `remember`. That fills both maps at once, so an answer found one way
 * also serves the other. Failed lookups are not recorded.
 */
#include "Platform/X11/XcbAtoms.h"

#include "Platform/X11/XcbReply.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <utility>
#include <vector>

XcbAtoms::XcbAtoms(xcb_connection_t* connection) : connection_(connection) {}

uint32_t XcbAtoms::atom(const QByteArray& name)
{
    return intern(name, false);
}

uint32_t XcbAtoms::existingAtom(const QByteArray& name)
{
    return intern(name, true);
}

uint32_t XcbAtoms::intern(const QByteArray& name, bool onlyIfExists)
{
    // The request carries the length in 16 bits; a name over 65535 bytes would be cut by the cast
    // below and intern a different atom.
    if (!connection_ || name.isEmpty() || name.size() > UINT16_MAX)
        return XCB_ATOM_NONE;
    {
        std::lock_guard lock(mutex_);
        if (auto it = atoms_.constFind(name); it != atoms_.constEnd())
            return *it;
    }
    // Errors are taken here rather than left in the connection's event queue, which may be Qt's.
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_,
        xcb_intern_atom(connection_, onlyIfExists ? 1 : 0, static_cast<uint16_t>(name.size()), name.constData()),
        &error));
    const XcbReply<xcb_generic_error_t> ownedError(error);
    const uint32_t value = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    // Two threads may both miss and ask for one name; the server gives both the same atom, so the
    // second insert changes nothing.
    if (value != XCB_ATOM_NONE) {
        std::lock_guard lock(mutex_);
        remember(name, value);
    }
    return value;
}

QByteArray XcbAtoms::name(uint32_t atom)
{
    return names({atom}).value(0);
}

QList<QByteArray> XcbAtoms::names(const QList<uint32_t>& atoms)
{
    std::vector<std::pair<uint32_t, xcb_get_atom_name_cookie_t>> pending;
    {
        std::lock_guard lock(mutex_);
        for (uint32_t atom : atoms) {
            // Requests are only sent here and replies collected later, so many names cost about
            // one round trip. With 5 cached, {5, 7, 7, 0} sends one request, for 7.
            if (connection_ && atom != XCB_ATOM_NONE && !names_.contains(atom)
                && std::none_of(pending.begin(), pending.end(), [&](const auto& p) { return p.first == atom; }))
                pending.emplace_back(atom, xcb_get_atom_name(connection_, atom));
        }
    }
    std::vector<std::pair<uint32_t, QByteArray>> answers;
    for (const auto& [atom, cookie] : pending) {
        xcb_generic_error_t* error = nullptr; // an atom the server does not know
        const XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, &error));
        const XcbReply<xcb_generic_error_t> ownedError(error);
        if (reply)
            answers.emplace_back(atom, QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())));
    }
    std::lock_guard lock(mutex_);
    for (const auto& [atom, name] : answers)
        remember(name, atom);
    QList<QByteArray> result;
    result.reserve(atoms.size());
    // One entry per input, duplicates included, so positions match the caller's list; an
    // unresolved atom gives an empty name.
    for (uint32_t atom : atoms)
        result.append(names_.value(atom));
    return result;
}

void XcbAtoms::remember(const QByteArray& name, uint32_t atom)
{
    atoms_.insert(name, atom);
    names_.insert(atom, name);
}
