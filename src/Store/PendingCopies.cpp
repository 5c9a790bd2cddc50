/*
 * Keeps copies aside while the library cannot take them: in a journal file, or in memory when the
 * journal is full or cannot be written. keep() turns a copy into a checksummed frame and appends
 * it; storeEach() reads both places back, stores the copies oldest first until one fails, then
 * rewrites the journal with those left. recent() answers from a list it builds on first use, which
 * the other two keep in step. intact_ remembers where the journal's whole frames end, so that an
 * append need not read the file again.
 */
#include "Store/PendingCopies.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Store/ClipStore.h"
#include "Util/Log.h"

namespace {

// A frame: these four bytes, the copy's length (4 bytes, big-endian), the first bytes of its SHA-256,
// then the copy.
constexpr char kMagic[4] = {'T', 'V', 'P', 'C'};
constexpr qsizetype kCheckBytes = 8;
// 16 bytes: a body of 100 bytes makes a frame of 116, and the next frame starts right after it.
constexpr qsizetype kHeaderBytes = 4 + 4 + kCheckBytes;

QByteArray checkOf(const QByteArray& copy)
{
    return QCryptographicHash::hash(copy, QCryptographicHash::Sha256).left(kCheckBytes);
}

QCborValue cborOf(const SQLValue& value)
{
    return std::visit(
        [](const auto& v) -> QCborValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SQLValue::Null>)
                return QCborValue(nullptr);
            else
                return QCborValue(v.value);
        },
        value.storage());
}

// The reverse of cborOf(); a value of a kind that it does not write comes back as null.
SQLValue valueOf(const QCborValue& value)
{
    if (value.isInteger())
        return SQLValue::Int{value.toInteger()};
    if (value.isDouble())
        return SQLValue::Double{value.toDouble()};
    if (value.isString())
        return SQLValue::Text{value.toString()};
    if (value.isByteArray())
        return SQLValue::Blob{value.toByteArray()};
    return SQLValue();
}

std::optional<PendingCopy> copyOf(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    const QCborArray row = map.value(QStringLiteral("row")).toArray();
    // The row is stored without names, so values are matched to columns by position: rowOf_ must
    // give them in this order. A row of another length is refused, which ends the reading of the
    // journal there.
    const QStringList columns = ClipStore::itemColumnNames();
    if (row.size() != columns.size())
        return std::nullopt;
    QHash<QString, SQLValue> named;
    for (qsizetype i = 0; i < columns.size(); ++i)
        named.insert(columns[i], valueOf(row.at(i)));
    PendingCopy copy;
    copy.item = ClipStore::decode(Row(named));
    copy.content = map.value(QStringLiteral("content")).toByteArray();
    copy.extension = map.value(QStringLiteral("extension")).toString();
    return copy;
}

// True only once the bytes are flushed to the disk, not merely handed to the system. A short write
// goes on from where it stopped, and an interrupted one is repeated.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fdatasync(fd) == 0;
}

int openJournal(const QString& path, int flags)
{
    // The mode given here counts only when the file is created; the fchmod below narrows one that
    // already exists.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600); // what it holds is what the clipboard held
    return fd;
}

} // namespace

// A journal left by an earlier run is noticed here, and read only when first needed.
PendingCopies::PendingCopies(QString journalPath, RowOf rowOf)
    : journal_(std::move(journalPath)), rowOf_(std::move(rowOf)), journalThere_(QFileInfo(journal_).isFile())
{
}

QByteArray PendingCopies::frame(const PendingCopy& copy) const
{
    QCborArray row;
    for (const SQLValue& value : rowOf_(copy.item))
        row.append(cborOf(value));
    QCborMap map;
    map.insert(QStringLiteral("row"), row);
    // Without content both keys are left out, the extension too; copyOf() then reads them back as
    // empty.
    if (!copy.content.isEmpty()) {
        map.insert(QStringLiteral("content"), copy.content);
        map.insert(QStringLiteral("extension"), copy.extension);
    }
    const QByteArray body = map.toCborValue().toCbor();
    QByteArray out(kMagic, 4);
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    out.append(length, 4);
    out.append(checkOf(body));
    out.append(body);
    return out;
}

// Reads frames from the start and stops at the first that is not whole, since nothing marks where
// a later one would begin. `intact` receives the offset just past the last good frame, or 0 if the
// file cannot be opened.
std::vector<PendingCopy> PendingCopies::readJournal(const QString& path, qint64* intact)
{
    std::vector<PendingCopy> copies;
    if (intact)
        *intact = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return copies;
    const QByteArray all = file.readAll();
    qsizetype at = 0;
    while (all.size() - at >= kHeaderBytes && all.mid(at, 4) == QByteArray(kMagic, 4)) {
        const qsizetype length = qsizetype(qFromBigEndian<quint32>(all.constData() + at + 4));
        // Checked before the body is cut out, because mid() would quietly return fewer bytes: a
        // length of 1000 with 200 bytes left ends the reading.
        if (length > all.size() - at - kHeaderBytes)
            break;
        const QByteArray body = all.mid(at + kHeaderBytes, length);
        if (checkOf(body) != all.mid(at + 8, kCheckBytes))
            break;
        std::optional<PendingCopy> copy = copyOf(body);
        if (!copy)
            break;
        copies.push_back(std::move(*copy));
        at += kHeaderBytes + length;
    }
    if (at < all.size())
        Log::warning(Log::store(), "the journal of copies kept aside ends in a write cut short at byte %lld; the %zu copies before it are kept",
            static_cast<long long>(at), copies.size());
    if (intact)
        *intact = at;
    return copies;
}

bool PendingCopies::append(const QByteArray& bytes)
{
    // A frame cut short by a kill or a full disk goes first, so the new one follows whole ones.
    if (!intact_) {
        qint64 intact = 0;
        if (journalThere_)
            readJournal(journal_, &intact);
        intact_ = intact;
    }
    // A full journal is refused before the file is touched; keep() then turns to memory.
    if (*intact_ + bytes.size() > journalBound_)
        return false;
    const int fd = openJournal(journal_, 0);
    if (fd < 0)
        return false;
    const qint64 at = *intact_;
    // Truncating does not move the write position, which is 0 in a freshly opened file, so the
    // seek is needed to write after the whole frames and not over them.
    const bool written = ::ftruncate(fd, at) == 0 && ::lseek(fd, at, SEEK_SET) == at && writeAll(fd, bytes);
    if (written)
        *intact_ += bytes.size();
    else if (::ftruncate(fd, at) != 0)
        intact_.reset(); // read again before the next
    ::close(fd);
    journalThere_ = QFileInfo(journal_).isFile();
    return written;
}

bool PendingCopies::rewrite(const QByteArray& bytes)
{
    // Replaces the whole journal, or removes it when nothing is left; a file already gone counts
    // as removed.
    const QByteArray name = QFile::encodeName(journal_);
    if (bytes.isEmpty()) {
        const bool removed = ::unlink(name.constData()) == 0 || errno == ENOENT;
        journalThere_ = QFileInfo(journal_).isFile();
        intact_.reset();
        return removed;
    }
    // Written and flushed beside the journal, then renamed over it, so a kill at any moment leaves
    // either the old journal or the new one whole. On failure the old one stays as it was.
    const QString next = journal_ + QStringLiteral(".new");
    const int fd = openJournal(next, O_TRUNC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    if (!written || ::rename(QFile::encodeName(next).constData(), name.constData()) != 0) {
        ::unlink(QFile::encodeName(next).constData());
        return false;
    }
    journalThere_ = true;
    intact_ = bytes.size();
    return true;
}

PendingCopies::Seen PendingCopies::seen(const PendingCopy& copy)
{
    return Seen{{copy.item.id, copy.item.isSaved}, copy.item.contentHash.value_or(QString()), copy.item.createdAt};
}

std::optional<PendingCopies::Twin> PendingCopies::recent(const QString& contentHash, double since)
{
    if (!seen_) {
        std::vector<Seen> all;
        if (journalThere_)
            for (const PendingCopy& copy : readJournal(journal_))
                all.push_back(seen(copy));
        for (const PendingCopy& copy : memory_)
            all.push_back(seen(copy));
        seen_ = std::move(all);
    }
    const Seen* newest = nullptr;
    // `since` itself still counts, and of several copies with the same hash the latest is taken.
    for (const Seen& copy : *seen_)
        if (copy.contentHash == contentHash && copy.createdAt >= since && (!newest || copy.createdAt > newest->createdAt))
            newest = &copy;
    return newest ? std::optional(newest->twin) : std::nullopt;
}

PendingCopies::Kept PendingCopies::keep(const PendingCopy& copy)
{
    const QByteArray bytes = frame(copy);
    if (append(bytes)) {
        // Before the first recent() there is no list to extend: it will find this copy in the
        // journal or in memory when it builds one.
        if (seen_)
            seen_->push_back(seen(copy));
        return Kept::inJournal;
    }
    // Memory is measured in frame bytes too, the same measure as the journal's bound.
    if (memoryBytes_ + bytes.size() > memoryBound_)
        return Kept::lost;
    if (seen_)
        seen_->push_back(seen(copy));
    memory_.push_back(copy);
    memoryBytes_ += bytes.size();
    held_ = qint64(memory_.size());
    return Kept::inMemory;
}

qint64 PendingCopies::storeEach(const Store& store)
{
    struct Held {
        PendingCopy copy;
        bool inMemory;
    };
    std::vector<Held> held;
    if (journalThere_)
        for (PendingCopy& copy : readJournal(journal_))
            held.push_back({std::move(copy), false});
    // Copied, not moved: if nothing can be stored, the function returns early and memory_ must
    // still hold them.
    for (const PendingCopy& copy : memory_)
        held.push_back({copy, true});
    // The two places can interleave in time, for instance when the journal had room again after a
    // copy went to memory. Equal times keep their order, the journal's first.
    std::stable_sort(held.begin(), held.end(),
        [](const Held& a, const Held& b) { return a.copy.item.createdAt < b.copy.item.createdAt; });
    size_t stored = 0;
    // Stops at the first failure, so `stored` is also the index of the first copy left: if the
    // third of five throws, it is 2 and three remain.
    for (; stored < held.size(); ++stored) {
        try {
            store(held[stored].copy);
        } catch (const std::exception& e) {
            // Tried again every half minute while the library cannot take them: one warning per cause.
            if (lastFailure_ != e.what())
                Log::warning(Log::store(), "%zu copies are still kept aside: %s", held.size() - stored, e.what());
            else
                Log::debug(Log::store(), "%zu copies are still kept aside: %s", held.size() - stored, e.what());
            lastFailure_ = e.what();
            break;
        }
    }
    if (stored == held.size())
        lastFailure_.clear();
    // Nothing was stored, so both places stay as they are. A journal that yields no copy, with
    // none in memory, goes on instead and is removed by rewrite().
    if (stored == 0 && !(journalThere_ && held.empty()))
        return 0;
    // Those left go back to the journal, and those memory held too while it has room beside them; the
    // others stay in memory.
    std::vector<QByteArray> framesLeft;
    qint64 journalBytes = 0;
    // The journal's own copies are summed first, since one from memory may sort before them and
    // must not take their room. With a bound of 100 and 60 left in the journal, a memory copy of
    // 30 joins them (90), and one of 20 after it stays in memory (110).
    for (size_t i = stored; i < held.size(); ++i) {
        framesLeft.push_back(frame(held[i].copy));
        if (!held[i].inMemory)
            journalBytes += framesLeft.back().size();
    }
    QByteArray frames;
    std::vector<PendingCopy> leftInMemory;
    qint64 leftInMemoryBytes = 0;
    for (size_t i = stored; i < held.size(); ++i) {
        const QByteArray& bytes = framesLeft[i - stored];
        if (!held[i].inMemory) {
            frames += bytes;
        } else if (journalBytes + bytes.size() <= journalBound_) {
            frames += bytes;
            journalBytes += bytes.size();
        } else {
            leftInMemory.push_back(held[i].copy);
            leftInMemoryBytes += bytes.size();
        }
    }
    // memory_ gives up copies only after the journal that now lists them is in place.
    if (rewrite(frames)) {
        memory_ = std::move(leftInMemory);
        memoryBytes_ = leftInMemoryBytes;
    } else {
        // The journal still lists those stored: storing one again finds it there (ClipStore) and skips it.
        std::vector<PendingCopy> stillInMemory;
        for (size_t i = stored; i < held.size(); ++i)
            if (held[i].inMemory)
                stillInMemory.push_back(held[i].copy);
        memory_ = std::move(stillInMemory);
        memoryBytes_ = 0;
        for (const PendingCopy& copy : memory_)
            memoryBytes_ += frame(copy).size();
    }
    held_ = qint64(memory_.size());
    // Rebuilt from what is left, so that recent() no longer reports a copy the library has taken,
    // even if the journal still lists it.
    seen_.emplace();
    for (size_t i = stored; i < held.size(); ++i)
        seen_->push_back(seen(held[i].copy));
    return qint64(stored);
}
