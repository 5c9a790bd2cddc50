/*
 * Keeps a set of one-bit flags in a single 64-bit integer, so that combining and comparing sets is
 * plain bit arithmetic.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

// The background work done on an item, as a set of flags over an integer.
struct EnrichmentState {
    // Each value is its own power of two, so flags combine without overlap: thumbnail with
    // linkMetadata is 5.
    enum Flag : int64_t { thumbnail = 1, ocr = 2, linkMetadata = 4 };

    int64_t rawValue = 0;

    constexpr EnrichmentState() = default;
    constexpr explicit EnrichmentState(int64_t raw) : rawValue(raw) {}
    constexpr EnrichmentState(std::initializer_list<Flag> flags)
    {
        for (Flag f : flags)
            rawValue |= f;
    }

    constexpr bool contains(Flag flag) const { return (rawValue & flag) == flag; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr void insert(Flag flag) { rawValue |= flag; }
    // Clears just that bit: removing ocr from 7 leaves 5, and removing an absent flag changes
    // nothing.
    constexpr void remove(Flag flag) { rawValue &= ~static_cast<int64_t>(flag); }
    constexpr EnrichmentState united(EnrichmentState other) const { return EnrichmentState(rawValue | other.rawValue); }
    constexpr EnrichmentState intersected(EnrichmentState other) const { return EnrichmentState(rawValue & other.rawValue); }

    constexpr bool operator==(const EnrichmentState&) const = default;
};
