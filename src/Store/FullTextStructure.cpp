#include "Store/FullTextStructure.h"

#include "Store/Varint.h"

namespace {

// More than this many segments FTS5 reads as damaged (and as many levels).
constexpr std::uint64_t kMostSegments = 2000;

void appendVarint(QByteArray& out, std::uint64_t value)
{
    // SQLite's form: a value that needs more than 56 bits takes nine bytes, the last one whole.
    if (value >> 56) {
        unsigned char bytes[9];
        bytes[8] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
        for (int i = 7; i >= 0; --i) {
            bytes[i] = static_cast<unsigned char>((value & 0x7f) | 0x80);
            value >>= 7;
        }
        out.append(reinterpret_cast<const char*>(bytes), 9);
        return;
    }
    unsigned char bytes[8];
    int n = 0;
    do {
        bytes[n++] = static_cast<unsigned char>((value & 0x7f) | 0x80);
        value >>= 7;
    } while (value);
    bytes[0] &= 0x7f;
    for (int i = n - 1; i >= 0; --i)
        out.append(char(bytes[i]));
}

} // namespace

std::optional<FullTextStructure> FullTextStructure::decode(const QByteArray& record)
{
    // A later SQLite marks its own format with these four bytes after the cookie.
    if (record.size() < 4 || record.mid(4, 4) == QByteArray("\xff\x00\x00\x01", 4))
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(record.constData());
    const unsigned char* const end = p + record.size();
    FullTextStructure structure;
    structure.cookie = record.left(4);
    p += 4;
    std::uint64_t levelCount = 0;
    if (!(p = readVarint(p, end, levelCount)) || !(p = readVarint(p, end, structure.segmentCount))
        || !(p = readVarint(p, end, structure.writeCounter)))
        return std::nullopt;
    // Levels past FTS5's own limit are read too, so that a record grown past it can be mended; each
    // takes two bytes at least.
    if (levelCount > std::uint64_t(record.size()) / 2 || structure.segmentCount > kMostSegments)
        return std::nullopt;
    std::uint64_t segments = 0;
    structure.levels.resize(levelCount);
    for (Level& level : structure.levels) {
        std::uint64_t count = 0;
        if (!(p = readVarint(p, end, level.merging)) || !(p = readVarint(p, end, count)) || count > kMostSegments
            || level.merging > count)
            return std::nullopt;
        level.segments.resize(count);
        for (Segment& segment : level.segments)
            if (!(p = readVarint(p, end, segment.id)) || !(p = readVarint(p, end, segment.firstPage))
                || !(p = readVarint(p, end, segment.lastPage)))
                return std::nullopt;
        segments += count;
    }
    if (p != end || segments != structure.segmentCount)
        return std::nullopt;
    return structure;
}

QByteArray FullTextStructure::encode() const
{
    QByteArray out = cookie;
    appendVarint(out, levels.size());
    appendVarint(out, segmentCount);
    appendVarint(out, writeCounter);
    for (const Level& level : levels) {
        appendVarint(out, level.merging);
        appendVarint(out, level.segments.size());
        for (const Segment& segment : level.segments) {
            appendVarint(out, segment.id);
            appendVarint(out, segment.firstPage);
            appendVarint(out, segment.lastPage);
        }
    }
    return out;
}

bool FullTextStructure::dropEmptyLevels(std::size_t kept)
{
    // A merge under way reads its inputs on one level and writes on the next, both holding segments:
    // no empty level lies between the two.
    std::vector<Level> left;
    left.reserve(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (i < kept || !levels[i].segments.empty())
            left.push_back(std::move(levels[i]));
    const bool dropped = left.size() != levels.size();
    levels = std::move(left);
    return dropped;
}
