#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

// The structure record of an FTS5 index (the row of id 10 in its `_data` table), as SQLite 3.40 writes
// it: which segments the index holds, on which level, and which levels are merging. Every merge of
// the whole index ('merge' with a negative count, 'optimize') puts its result one level above the
// highest and leaves the levels below empty, and FTS5 never drops an empty level: at 2,000 levels it
// reads the record as damaged. Dropping the empty levels keeps every segment in its order, so the index
// reads and merges as before.
struct FullTextStructure {
    struct Segment {
        std::uint64_t id = 0;
        std::uint64_t firstPage = 0;
        std::uint64_t lastPage = 0;
    };
    struct Level {
        std::uint64_t merging = 0; // input segments of a merge under way
        std::vector<Segment> segments;
    };

    QByteArray cookie; // four bytes, kept as they are
    std::uint64_t segmentCount = 0;
    std::uint64_t writeCounter = 0;
    std::vector<Level> levels;

    // None when the record is not one this build knows how to read (a later SQLite's format) or does
    // not add up.
    static std::optional<FullTextStructure> decode(const QByteArray& record);
    QByteArray encode() const;
    // Drops the empty levels above the lowest `kept` ones, which stay as they are so that new segments
    // still flow up through the levels of their size; answers whether it dropped any.
    bool dropEmptyLevels(std::size_t kept);
};
