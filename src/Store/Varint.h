#pragma once

#include <cstdint>

// SQLite's variable-length integers, as its records and FTS5's position lists store them: seven bits a
// byte, most significant first, the high bit set on every byte but the last; a ninth byte is whole.
// Answers the byte after the value, or null when the value runs past `end`.
inline const unsigned char* readVarint(const unsigned char* p, const unsigned char* end, std::uint64_t& value)
{
    value = 0;
    for (int n = 0; p < end; ++n) {
        const unsigned char byte = *p++;
        if (n == 8) {
            value = (value << 8) | byte;
            return p;
        }
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80))
            return p;
    }
    return nullptr;
}
