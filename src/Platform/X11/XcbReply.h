#pragma once

#include <cstdlib>
#include <memory>

// Owns what xcb hands out with malloc (a reply, an error, an event, a list of key codes) and frees it
// when it goes, on every path.
struct XcbFree {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;
