/*
 * GoogleTest's internal flag, set only in a death test's child, decides whether the folder is read
 * or handed on.
 */
#include "Support/DeathTestChild.h"

#include <QFile>
#include <gtest/gtest.h>

bool shareLibraryWithDeathTestChild(LibraryPaths& paths, const char* variable)
{
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    if (child)
        paths = LibraryPaths{QString::fromLocal8Bit(qgetenv(variable))};
    else
        qputenv(variable, QFile::encodeName(paths.root));
    return child;
}
