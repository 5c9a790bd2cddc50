#include "Store/ReadError.h"

#include <QFile>
#include <memory>
#include <sqlite3.h>

namespace {

// Read in large pieces; only a piece that fails is read again page by page to find the page.
constexpr int kPiece = 1 << 20;
constexpr int kPage = 4096;

// One file opened through SQLite's default file layer, closed on every path.
class RawFile {
public:
    explicit RawFile(const QString& path)
        : vfs_(sqlite3_vfs_find(nullptr))
        , storage_(new char[size_t(vfs_->szOsFile)]())
        , name_(QFile::encodeName(path))
    {
        int flags = 0;
        open_ = vfs_->xOpen(vfs_, name_.constData(), file(), SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) == SQLITE_OK
            && file()->pMethods;
    }
    ~RawFile()
    {
        if (open_)
            file()->pMethods->xClose(file());
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool isOpen() const { return open_; }
    qint64 size()
    {
        sqlite3_int64 bytes = 0;
        return file()->pMethods->xFileSize(file(), &bytes) == SQLITE_OK ? qint64(bytes) : 0;
    }
    // Answers whether the read failed with an I/O error (a short read past the end is no error).
    bool fails(char* buffer, int amount, qint64 offset)
    {
        const int code = file()->pMethods->xRead(file(), buffer, amount, offset);
        return code != SQLITE_OK && code != SQLITE_IOERR_SHORT_READ;
    }

private:
    sqlite3_file* file() const { return reinterpret_cast<sqlite3_file*>(storage_.get()); }

    sqlite3_vfs* vfs_;
    std::unique_ptr<char[]> storage_;
    // The file layer keeps this pointer and reads the name again until xClose.
    const QByteArray name_;
    bool open_ = false;
};

qint64 pageSizeOf(RawFile& file)
{
    unsigned char header[18] = {};
    if (file.fails(reinterpret_cast<char*>(header), sizeof header, 0))
        return kPage;
    const qint64 size = qint64(header[16]) << 8 | header[17];
    if (size == 1)
        return 65536;
    return size >= 512 && size <= 32768 && !(size & (size - 1)) ? size : kPage;
}

} // namespace

QString ReadError::description() const
{
    return QStringLiteral("I/O error at byte %1 (page %2) of %3").arg(offset).arg(page).arg(file);
}

std::optional<ReadError> ReadError::find(const QString& databaseFile)
{
    RawFile file(databaseFile);
    if (!file.isOpen())
        return std::nullopt;
    const qint64 size = file.size();
    const qint64 pageSize = pageSizeOf(file);
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (qint64 at = 0; at < size; at += kPiece) {
        const int amount = int(std::min<qint64>(kPiece, size - at));
        if (!file.fails(buffer.get(), amount, at))
            continue;
        for (qint64 page = at; page < at + amount; page += pageSize)
            if (file.fails(buffer.get(), int(std::min<qint64>(pageSize, at + amount - page)), page))
                return ReadError{databaseFile, page, page / pageSize + 1};
        return ReadError{databaseFile, at, at / pageSize + 1};
    }
    return std::nullopt;
}
