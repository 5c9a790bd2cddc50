// The file format read here is SQLite's own, as its documentation gives it ("Database File Format"):
// a 100-byte header on page 1, table leaf pages of type 13 with a cell-pointer array, records of
// serial types, overflow chains, and the write-ahead log's frames with their salts and checksums.
#include "Store/DatabaseSalvage.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <QSet>
#include <cstring>

namespace {

constexpr unsigned char kTableLeaf = 13;
constexpr qint64 kFileHeader = 100;
constexpr qint64 kLogHeader = 32;
constexpr qint64 kFrameHeader = 24;

quint32 bigEndian32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 littleEndian32(const uchar* p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0]; }
quint16 bigEndian16(const uchar* p) { return quint16(p[0] << 8 | p[1]); }

// A variable-length integer at `p`; answers the bytes it takes, 0 when it would run past `end`.
int varint(const uchar* p, const uchar* end, quint64& value)
{
    value = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end)
            return 0;
        value = value << 7 | (p[i] & 0x7f);
        if (!(p[i] & 0x80))
            return i + 1;
    }
    if (p + 8 >= end)
        return 0;
    value = value << 8 | p[8];
    return 9;
}

// The pages as the last commit left them: the main file's, replaced by those of the log's committed
// frames. Read from the files page by page, as they are asked for, so memory stays small whatever
// the size of the library.
class Pages {
public:
    explicit Pages(const QString& databaseFile) : main_(databaseFile), log_(databaseFile + QStringLiteral("-wal"))
    {
        main_.open(QIODevice::ReadOnly);
        const QByteArray header = read(main_, 0, kFileHeader);
        const auto* h = reinterpret_cast<const uchar*>(header.constData());
        const bool headerValid = header.size() == kFileHeader && std::memcmp(h, "SQLite format 3", 16) == 0;
        if (headerValid) {
            const quint32 size = bigEndian16(h + 16);
            pageSize_ = size == 1 ? 65536 : size;
        }
        if (log_.open(QIODevice::ReadOnly))
            readLog();
        if (pageSize_ < 512 || pageSize_ > 65536 || (pageSize_ & (pageSize_ - 1)))
            pageSize_ = 4096; // a damaged header: the size SQLite gives a new library here
        usable_ = pageSize_ - (headerValid ? h[20] : 0);
        if (!committedPages_) {
            const quint32 stated = headerValid ? bigEndian32(h + 28) : 0;
            const bool statedValid = headerValid && stated > 0 && bigEndian32(h + 92) == bigEndian32(h + 24);
            committedPages_ = statedValid ? stated : quint32(main_.size() / pageSize_);
        }
    }

    quint32 count() const { return committedPages_; }
    qint64 usableSize() const { return usable_; }

    // Page `number` (from 1), or empty when neither the file nor the log holds it whole.
    QByteArray page(quint32 number)
    {
        if (number == 0 || number > committedPages_)
            return {};
        if (const auto found = fromLog_.constFind(number); found != fromLog_.constEnd())
            return read(log_, *found, pageSize_);
        return read(main_, qint64(number - 1) * pageSize_, pageSize_);
    }

    // The pages on the list of free pages, as page 1 names it: a deleted item's row may still be on one,
    // and what the user deleted is never brought back. Empty when page 1 cannot be read.
    QSet<quint32> freePages()
    {
        QSet<quint32> free;
        const QByteArray first = page(1);
        if (first.size() < kFileHeader || std::memcmp(first.constData(), "SQLite format 3", 16) != 0)
            return free;
        quint32 trunk = bigEndian32(reinterpret_cast<const uchar*>(first.constData()) + 32);
        for (quint32 hops = 0; trunk && hops <= committedPages_ && !free.contains(trunk); ++hops) {
            free.insert(trunk);
            const QByteArray bytes = page(trunk);
            if (bytes.size() < 8)
                break;
            const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
            const quint32 leaves = std::min<quint32>(bigEndian32(p + 4), quint32(usable_ / 4 - 2));
            for (quint32 i = 0; i < leaves; ++i)
                free.insert(bigEndian32(p + 8 + 4 * i));
            trunk = bigEndian32(p);
        }
        return free;
    }

private:
    static QByteArray read(QFile& file, qint64 offset, qint64 length)
    {
        if (!file.isOpen() || !file.seek(offset))
            return {};
        QByteArray bytes = file.read(length);
        return bytes.size() == length ? bytes : QByteArray();
    }

    // Takes the frames of the log up to its last valid commit: each frame's salts must be the log's and
    // its checksum must follow on from the one before, or the log ends there.
    void readLog()
    {
        const QByteArray header = read(log_, 0, kLogHeader);
        if (header.size() < kLogHeader)
            return;
        const auto* data = reinterpret_cast<const uchar*>(header.constData());
        const quint32 magic = bigEndian32(data);
        if ((magic & 0xfffffffe) != 0x377f0682)
            return;
        const bool bigEndianSums = magic & 1;
        const quint32 size = bigEndian32(data + 8);
        if (size < 512 || size > 65536 || (size & (size - 1)))
            return;
        quint32 s0 = 0, s1 = 0;
        const auto checksum = [&](const uchar* p, qint64 n) {
            for (qint64 i = 0; i + 8 <= n; i += 8) {
                s0 += (bigEndianSums ? bigEndian32(p + i) : littleEndian32(p + i)) + s1;
                s1 += (bigEndianSums ? bigEndian32(p + i + 4) : littleEndian32(p + i + 4)) + s0;
            }
        };
        checksum(data, 24);
        if (s0 != bigEndian32(data + 24) || s1 != bigEndian32(data + 28))
            return;
        if (pageSize_ && pageSize_ != qint64(size))
            return; // a log of another file
        pageSize_ = size;
        QHash<quint32, qint64> pending;
        for (qint64 at = kLogHeader;; at += kFrameHeader + size) {
            const QByteArray bytes = read(log_, at, kFrameHeader + size);
            if (bytes.isEmpty())
                break;
            const auto* frame = reinterpret_cast<const uchar*>(bytes.constData());
            if (std::memcmp(frame + 8, data + 16, 8) != 0)
                break;
            checksum(frame, 8);
            checksum(frame + kFrameHeader, size);
            if (s0 != bigEndian32(frame + 16) || s1 != bigEndian32(frame + 20))
                break;
            pending.insert(bigEndian32(frame), at + kFrameHeader);
            if (const quint32 pagesAfterCommit = bigEndian32(frame + 4)) {
                for (auto it = pending.constBegin(); it != pending.constEnd(); ++it)
                    fromLog_.insert(it.key(), it.value());
                pending.clear();
                committedPages_ = pagesAfterCommit;
            }
        }
    }

    QFile main_;
    QFile log_;
    QHash<quint32, qint64> fromLog_; // page number -> offset of its newest committed copy in the log
    qint64 pageSize_ = 0;
    qint64 usable_ = 0;
    quint32 committedPages_ = 0;
};

// The payload of one cell of a table leaf page, its overflow pages included; false when it cannot be
// read whole.
bool cellPayload(Pages& pages, const uchar* page, qint64 offset, QByteArray& payload)
{
    const qint64 usable = pages.usableSize();
    const uchar* end = page + usable;
    const uchar* p = page + offset;
    quint64 size = 0, rowid = 0;
    int n = varint(p, end, size);
    if (!n)
        return false;
    p += n;
    if (!(n = varint(p, end, rowid)))
        return false;
    p += n;
    if (size > quint64(1) << 30) // no item is this large: a damaged cell
        return false;
    const qint64 maxLocal = usable - 35;
    const qint64 minLocal = (usable - 12) * 32 / 255 - 23;
    qint64 local = qint64(size);
    if (qint64(size) > maxLocal) {
        const qint64 k = minLocal + (qint64(size) - minLocal) % (usable - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    if (local + (qint64(size) > local ? 4 : 0) > end - p)
        return false;
    payload = QByteArray(reinterpret_cast<const char*>(p), local);
    quint32 next = qint64(size) > local ? bigEndian32(p + local) : 0;
    for (quint32 hops = 0; payload.size() < qint64(size); ++hops) {
        const QByteArray bytes = pages.page(next);
        if (bytes.isEmpty() || hops > pages.count())
            return false;
        const auto* overflow = reinterpret_cast<const uchar*>(bytes.constData());
        const qint64 take = std::min<qint64>(usable - 4, qint64(size) - payload.size());
        payload.append(reinterpret_cast<const char*>(overflow + 4), take);
        next = bigEndian32(overflow);
    }
    return true;
}

// The values of a record, when it has `fewest` to `most` of them and every one lies inside it.
bool recordValues(const QByteArray& payload, int fewest, int most, DatabaseSalvage::Record& values)
{
    const auto* begin = reinterpret_cast<const uchar*>(payload.constData());
    const uchar* end = begin + payload.size();
    quint64 headerSize = 0;
    int n = varint(begin, end, headerSize);
    if (!n || headerSize > quint64(payload.size()))
        return false;
    std::vector<quint64> types;
    for (const uchar* p = begin + n; p < begin + headerSize;) {
        quint64 type = 0;
        if (!(n = varint(p, begin + headerSize, type)) || type == 10 || type == 11)
            return false;
        types.push_back(type);
        p += n;
        if (types.size() > size_t(most))
            return false;
    }
    if (types.size() < size_t(fewest))
        return false;
    values.clear();
    const uchar* body = begin + headerSize;
    for (const quint64 type : types) {
        static const int integerBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type == 0) {
            values.emplace_back(SQLValue::Null{});
        } else if (type <= 6) {
            const int bytes = integerBytes[type];
            if (end - body < bytes)
                return false;
            qint64 value = qint8(body[0]); // signed, big-endian
            for (int i = 1; i < bytes; ++i)
                value = value * 256 + body[i];
            values.emplace_back(SQLValue::Int{value});
            body += bytes;
        } else if (type == 7) {
            if (end - body < 8)
                return false;
            const quint64 bits = quint64(bigEndian32(body)) << 32 | bigEndian32(body + 4);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            values.emplace_back(SQLValue::Double{value});
            body += 8;
        } else if (type == 8 || type == 9) {
            values.emplace_back(SQLValue::Int{qint64(type - 8)});
        } else {
            // Unsigned throughout: a type of 2^63 or more would give a negative length, read backwards.
            const quint64 length = (type - 12) / 2;
            if (length > quint64(end - body))
                return false;
            const auto* bytes = reinterpret_cast<const char*>(body);
            if (type % 2)
                values.emplace_back(SQLValue::Text{QString::fromUtf8(bytes, qsizetype(length))});
            else
                values.emplace_back(SQLValue::Blob{QByteArray(bytes, qsizetype(length))});
            body += length;
        }
    }
    return true;
}

} // namespace

bool DatabaseSalvage::records(const QString& databaseFile, int columnCount, const std::function<void(Record&&)>& take,
    const Stopped& stopped)
{
    return records(databaseFile, columnCount, columnCount, take, stopped);
}

bool DatabaseSalvage::records(const QString& databaseFile, int fewest, int most, const std::function<void(Record&&)>& take,
    const Stopped& stopped)
{
    Pages pages(databaseFile);
    const QSet<quint32> free = pages.freePages();
    for (quint32 number = 1; number <= pages.count(); ++number) {
        // A page of large items leads through many overflow pages: asked each time, the reading ends
        // soon after it is told to.
        if (stopped && stopped())
            return false;
        if (free.contains(number))
            continue;
        const QByteArray bytes = pages.page(number);
        if (bytes.isEmpty())
            continue;
        const auto* page = reinterpret_cast<const uchar*>(bytes.constData());
        const qint64 header = number == 1 ? kFileHeader : 0;
        if (page[header] != kTableLeaf)
            continue;
        const int cells = bigEndian16(page + header + 3);
        const qint64 pointers = header + 8;
        for (int cell = 0; cell < cells && pointers + 2 * cell + 2 <= pages.usableSize(); ++cell) {
            const qint64 offset = bigEndian16(page + pointers + 2 * cell);
            QByteArray payload;
            Record values;
            if (offset >= pointers + 2 * cells && offset < pages.usableSize() && cellPayload(pages, page, offset, payload)
                && recordValues(payload, fewest, most, values))
                take(std::move(values));
        }
    }
    return true;
}
