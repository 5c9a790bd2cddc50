#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>
#include <unistd.h>

#include "Panel/PreviewDiagnostics.h"

namespace {

// Captures what the process writes to standard error while `block` runs.
template <typename F>
QByteArray stderrOf(F block)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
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
    EXPECT_EQ(out, QByteArray("[resize] 520.0 \xE2\x86\x92 456.0\n\n"));
}

TEST(PreviewDiagnostics, ProbeConsumesOnlyItsOwnMarkWhileEnabled)
{
    using namespace PreviewDiagnostics;
    pending().reset(); // other tests in this process may have left a mark
    renderLatencies().clear();
    setEnabled(false);
    mark("A");
    EXPECT_FALSE(pending());

    setEnabled(true);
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
    setEnabled(false);
}

TEST(PreviewDiagnostics, SummaryOfMilliseconds)
{
    using PreviewDiagnostics::summary;
    EXPECT_EQ(summary({}), "no samples");
    EXPECT_EQ(summary({5}), "n=1 mean=5.00ms p95=5.00ms max=5.00ms");
    EXPECT_EQ(summary({3, 1, 2}), "n=3 mean=2.00ms p95=2.00ms max=3.00ms");
    // p95 reads the sorted value at ⌊(n - 1) × 0.95⌋: 18 of 20, 56 of 60, 226 of 239, 227 of 240.
    const struct { int n; int index; } cases[] = {{20, 18}, {60, 56}, {239, 226}, {240, 227}};
    for (const auto& c : cases) {
        std::vector<double> values;
        for (int i = c.n - 1; i >= 0; --i)
            values.push_back(i);
        EXPECT_TRUE(summary(values).contains(QString::asprintf(" p95=%d.00ms ", c.index))) << c.n;
    }
}

TEST(PreviewDiagnostics, KeepsOnlyTheNewestLatencies)
{
    using namespace PreviewDiagnostics;
    setEnabled(true);
    renderLatencies().assign(latencyLimit, 1e6);
    renderLatencies().front() = -1; // the oldest
    mark("A");
    probe("A");
    EXPECT_EQ(renderLatencies().size(), latencyLimit);
    EXPECT_LT(renderLatencies().back(), 1e6); // the one just recorded
    EXPECT_EQ(renderLatencies().front(), 1e6); // the oldest went
    renderLatencies().clear();
    setEnabled(false);
}
