/*
 * Checks the text writer by capturing the process's standard error, and the latency measurement
 * through state shared by the whole module, which is why the second test switches measuring off
 * again at its end.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>
#include <unistd.h>

#include "Diagnostics/PreviewDiagnostics.h"

namespace {

// Captures what the process writes to standard error while `block` runs.
template <typename F>
QByteArray stderrOf(F block)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    // The duplicate keeps the real standard error reachable; without it the redirection could not
    // be undone after the block.
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    block();
    dup2(saved, STDERR_FILENO);
    close(saved);
    QFile read(file.fileName());
    EXPECT_TRUE(read.open(QIODevice::ReadOnly));
    return read.readAll();
}

} // namespace

TEST(PreviewDiagnostics, WriteAppendsALineBreakAndDropsUnencodableText)
{
    const QByteArray out = stderrOf([] {
        PreviewDiagnostics::write(QString::fromUtf8("[resize] 520.0 → 456.0"));
        PreviewDiagnostics::write(QString(QChar(0xD800)) + "lone surrogate");
        PreviewDiagnostics::write("");
    });
    // Three writes leave only two line breaks: the arrow line, with the arrow as its three UTF-8
    // bytes, and one empty line. Nothing of the text with the unpaired surrogate appears, not even
    // its plain words.
    EXPECT_EQ(out, QByteArray("[resize] 520.0 \xE2\x86\x92 456.0\n\n"));
}

TEST(PreviewDiagnostics, ProbeConsumesOnlyItsOwnMarkWhileEnabled)
{
    using namespace PreviewDiagnostics;
    setEnabledForTesting(false);
    mark("A");
    EXPECT_FALSE(pending());

    setEnabledForTesting(true);
    mark("A");
    ASSERT_TRUE(pending());
    probe("B"); // another card: nothing
    EXPECT_TRUE(pending());
    EXPECT_TRUE(renderLatencies().empty());
    mark("C"); // a later mark replaces the earlier one
    probe("A");
    EXPECT_TRUE(renderLatencies().empty());
    probe("C");
    EXPECT_FALSE(pending());
    ASSERT_EQ(renderLatencies().size(), 1u);
    EXPECT_GE(renderLatencies()[0], 0.0);
    probe("C"); // consumed once
    EXPECT_EQ(renderLatencies().size(), 1u);
    setEnabledForTesting(false);
}
