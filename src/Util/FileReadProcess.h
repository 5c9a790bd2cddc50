#pragma once

#include <QByteArray>
#include <QMimeType>
#include <QString>
#include <QStringList>
#include <optional>

// Looks at a file in a short-lived child process, which hands back what it found over a pipe: a file
// on a mount that stopped answering (a network share whose server went, a FUSE program that never
// answers a read) holds that child in the kernel, never a thread of Tavrix's, which would keep the
// whole process, its library and its instance lock alive past the end until the mount answers. The
// child only stats, opens and reads; it holds none of Tavrix's other files open.
namespace FileReadProcess {

struct Answer {
    bool exists = false;
    bool regular = false;   // a regular file: the only kind whose bytes are read
    bool directory = false;
    unsigned type = 0;      // the stat mode's file type bits (S_IFMT)
    qint64 size = 0;
    qint64 modified = 0;    // seconds since the epoch
    // The first `maximumBytes` of a regular file, all of it when it is shorter; none when it could
    // not be opened or a read failed.
    std::optional<QByteArray> bytes;
};

// The file's MIME type as QMimeDatabase::mimeTypeForFile names it, from what was read of it.
QMimeType typeOf(const QString& path, const Answer& answer);

// At most this many children that did not answer are left waiting on their files; while that many are,
// a later read is answered at once with none.
constexpr int kMostLeft = 4;

// Stats `path` (following links) and, for a regular file and a `maximumBytes` above 0, reads that many
// of its bytes. None when the child did not answer within `seconds`, when that many children are still
// left, or after `stopAll`: the child is then killed, and left to end whenever its file lets it.
std::optional<Answer> read(const QString& path, qint64 maximumBytes, double seconds);

// Ends every read under way at once (each answers none) and every later one: Tavrix quits. Answers the
// files whose children had not ended, to name in the log.
QStringList stopAll();
// Reads may run again (for tests that stopped them).
void resume();

} // namespace FileReadProcess
