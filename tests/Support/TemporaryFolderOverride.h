#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points TMPDIR somewhere else for as long as it lives, then puts it back as it was.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const QString& path);
    ~TemporaryFolderOverride();
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

    // A real, writable folder whose path is so long that no scratch folder name fits under it: every mkdir
    // there fails with ENAMETOOLONG, while the folder itself can be reached and written. Made in `under`.
    static QString tooDeepForAScratchName(const QTemporaryDir& under);

private:
    QByteArray saved_;
    bool wasSet_;
};
