#pragma once

#include <cstdint>
#include <optional>
#include <utility>

// A value read from a source that counts its writes, kept with the count taken before the read. It is
// answered only while the source's count is still that one; a value read at an older count never
// replaces one read at a newer count, whichever arrives last.
template <typename T>
class StampedValue {
public:
    void offer(uint64_t count, T value)
    {
        if (!kept_ || count >= kept_->first)
            kept_.emplace(count, std::move(value));
    }

    // The kept value, when nothing was written since it was read.
    const T* at(uint64_t count) const { return kept_ && kept_->first == count ? &kept_->second : nullptr; }
    // The kept value, however old.
    const T* latest() const { return kept_ ? &kept_->second : nullptr; }

private:
    std::optional<std::pair<uint64_t, T>> kept_;
};
