// Opening and closing the connection.
#include "Store/Database.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why the file at `path` cannot be opened for writing, in the system's words.
QString unwritableCause(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    // The file writes, so its folder does not: SQLite needs to make its log beside it.
    const QString cause = error ? QString::fromLocal8Bit(std::strerror(error))
                                : QStringLiteral("the folder it is in cannot be written");
    return QStringLiteral("the library file %1 cannot be written: %2").arg(path, cause);
}

} // namespace

Database::Database(const QString& path, Access access) : path_(path), access_(access)
{
    openConnection();
}

Database::~Database()
{
    queue_.sync([this] { sqlite3_close_v2(handle_); handle_ = nullptr; });
}

QString Database::path() const
{
    std::lock_guard guard(pathLock_);
    return path_;
}

void Database::openConnection()
{
    const QString path = this->path();
    const Access access = access_;
    sqlite3* handle = nullptr;
    const int flags = access == Access::readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX
                                                 : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (const int code = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr); code != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("unknown");
        sqlite3_close_v2(handle);
        throw SQLiteError::Open(message, code);
    }
    // SQLite opens a file it may not write read-only, without a word; every write would then fail
    // as a "disk I/O error" or "readonly database". The cause is said at once instead.
    if (access == Access::readWrite && sqlite3_db_readonly(handle, "main") == 1) {
        sqlite3_close_v2(handle);
        throw SQLiteError::Open(unwritableCause(path), SQLITE_READONLY);
    }
    handle_ = handle;
    rememberFile();
    sqlite3_busy_timeout(handle_, busyTimeoutMs);
    // Once a checkpoint has copied the log back, the next commit cuts the file to this size: without it
    // the log keeps the size of the largest transaction, or of the longest run a reader held up.
    static_assert(walSizeLimit == 4 * 1024 * 1024);
    constexpr const char* kWalSizeLimitPragma = "PRAGMA journal_size_limit=4194304;";
    // What is deleted is overwritten with zeros, in the file and its log: a clipboard history holds
    // passwords copied by mistake, and SQLite's default leaves deleted rows on the free pages, where
    // any reader of the file (a salvage among them) finds them again.
    constexpr const char* kSecureDelete = "PRAGMA secure_delete=ON;";
    // 16 MiB of page cache keeps a search's index pages; more slows writes. No memory map (see the
    // class), whatever SQLite was built to default to.
    const std::vector<const char*> pragmas = access == Access::readOnly
        ? std::vector<const char*>{"PRAGMA mmap_size=0;", "PRAGMA temp_store=MEMORY;", "PRAGMA cache_size=-16384;"}
        : std::vector<const char*>{"PRAGMA mmap_size=0;", "PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;",
              "PRAGMA foreign_keys=ON;", "PRAGMA temp_store=MEMORY;", "PRAGMA cache_size=-16384;", kWalSizeLimitPragma,
              kSecureDelete};
    for (const char* pragma : pragmas) {
        try {
            executeUnsafe(QString::fromLatin1(pragma));
        } catch (const SQLiteError&) {
            // A pragma that fails never fails the opening.
        }
    }
}

void Database::reopen(const std::function<void()>& whileClosed, const std::optional<QString>& path)
{
    queue_.sync([&] {
        if (transactionDepth_ > 0)
            throw SQLiteError::Step(QStringLiteral("cannot reopen inside a transaction"));
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        try {
            whileClosed();
        } catch (...) {
            openConnection();
            throw;
        }
        if (path) {
            std::lock_guard guard(pathLock_);
            path_ = *path;
        }
        openConnection();
        countWrite();
    });
}

void Database::rememberFile()
{
    struct stat info {};
    if (::stat(QFile::encodeName(path()).constData(), &info) == 0) {
        device_ = quint64(info.st_dev);
        inode_ = quint64(info.st_ino);
    }
}

bool Database::fileReplacedByAnother() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(path()).constData(), &info) != 0)
        return false;
    return quint64(info.st_dev) != device_ || quint64(info.st_ino) != inode_;
}

void Database::beforeWrite()
{
    // One stat(2) a write, a few microseconds: a write into the file that was replaced would be lost
    // with it once the connection closes.
    if (replacedHandler_ && !queue_.isCurrent() && fileReplacedByAnother())
        replacedHandler_();
}

bool Database::fileReplaced() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(path()).constData(), &info) != 0)
        return true;
    return quint64(info.st_dev) != device_ || quint64(info.st_ino) != inode_;
}
