#pragma once

#include <QString>
#include <cstdint>

// A file size for people: decimal units (1 KB = 1,000 bytes), whole kilobytes, megabytes to one decimal
// and larger units to two, trailing zeros dropped ("1 byte", "532 bytes", "12 KB", "1.5 MB", "2.25 GB").
// The decimal separator follows the locale.
namespace ByteCount {

QString fileSize(int64_t bytes);

} // namespace ByteCount
