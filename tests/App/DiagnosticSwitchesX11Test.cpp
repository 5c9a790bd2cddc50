// The built application's developer and benchmark switches driven as a developer or a support person
// would: the benchmarks at launch, the scripted input at each summon, and the health report.
#include <QRegularExpression>
#include <QTimer>
#include <QTest>
#include <csignal>

#include "Support/OtherXClient.h"
#include "Support/TavrixAppFixture.h"
#include "Support/Xclip.h"

namespace {

const QStringList benchmarkTags = {"[preview-perf]", "[scroll-perf]"};
void expectLines(const QStringList& lines, const QStringList& patterns, const QString& everything);
QStringList taggedLines(const QString& text, const QStringList& tags);

class DiagnosticSwitchesX11Test : public TavrixAppFixture {
protected:
    DiagnosticSwitchesX11Test() : TavrixAppFixture(TAVRIX_PROGRAM) {}

    QString libraryFolder() const { return root.filePath("library"); }

    // The ten sample clippings in the test's library.
    void seedDemo()
    {
        const Finished seeded = run({"--seed-demo", "--library", libraryFolder()}, 30000);
        ASSERT_EQ(seeded.status, 0) << seeded.out.toStdString() << seeded.errors.toStdString();
        ASSERT_TRUE(seeded.out.contains("Seeded 10 items")) << seeded.out.toStdString();
    }

    // A benchmark launch on the seeded library: it shows the panel, reports, and quits with status 0.
    void expectBenchmarkRun(const QStringList& switches, const QStringList& report)
    {
        bool panelShown = false;
        QTimer look; // looks for the panel while the run goes on
        QObject::connect(&look, &QTimer::timeout, [&] { panelShown = panelShown || !panelWindow().isEmpty(); });
        look.start(400);
        const Finished finished = run(QStringList{"--library", libraryFolder()} + switches, 40000);
        look.stop();
        EXPECT_EQ(finished.status, 0) << finished.errors.toStdString();
        EXPECT_TRUE(panelShown);
        expectLines(taggedLines(finished.errors, benchmarkTags), report, finished.errors);
    }
};

// The lines of `text` that start with one of the tags.
QStringList taggedLines(const QString& text, const QStringList& tags)
{
    QStringList lines;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        for (const QString& tag : tags) {
            if (line.startsWith(tag)) {
                lines << line;
                break;
            }
        }
    }
    return lines;
}

// Each line matches the pattern at its place, and there are as many lines as patterns.
void expectLines(const QStringList& lines, const QStringList& patterns, const QString& everything)
{
    EXPECT_EQ(lines.size(), patterns.size()) << everything.toStdString();
    for (qsizetype i = 0; i < std::min(lines.size(), patterns.size()); ++i) {
        const QRegularExpression pattern("^" + patterns[i] + "$");
        EXPECT_TRUE(pattern.match(lines[i]).hasMatch())
            << "line " << i << ": " << lines[i].toStdString() << "\nexpected: " << patterns[i].toStdString()
            << "\nstderr:\n" << everything.toStdString();
    }
}

const QString summary = QStringLiteral(R"(n=\d+ mean=\d+\.\d\dms p95=\d+\.\d\dms max=\d+\.\d\dms)");
const QString stalls = QStringLiteral(R"((text|code|link|image|screenshot|file|color|app|unknown)=\d+\.\d\dms(, \w+=\d+\.\d\dms){0,4})");

QStringList previewReport()
{
    return {
        R"(\[preview-perf\] main-loop overshoot n=239 )" + summary.mid(6),
        R"(\[preview-perf\] worst stalls )" + stalls,
        // Render latencies are measured under this switch: selection changes the card showed.
        R"(\[preview-perf\] selection-to-view )" + summary,
        R"(\[preview-perf\] open-close overshoot )" + summary,
        R"(\[preview-perf\] open-to-view )" + summary,
    };
}

QStringList scrollReport()
{
    return {
        R"(\[scroll-perf\] 10 rows, two passes)",
        R"(\[scroll-perf\] main-loop overshoot )" + summary,
        R"(\[scroll-perf\] worst stalls )" + stalls,
        R"(\[scroll-perf\] memory \d+\.\d MB before, \d+\.\d MB peak, \d+\.\d MB after)",
        R"(\[scroll-perf\] memory \d+\.\d MB two seconds later)",
    };
}

} // namespace

TEST_F(DiagnosticSwitchesX11Test, ThePreviewBenchmarkStepsTheSelectionThenTogglesThePreview)
{
    seedDemo();
    expectBenchmarkRun({"--preview-benchmark"}, previewReport());
}

TEST_F(DiagnosticSwitchesX11Test, TheScrollBenchmarkWalksTheListTwice)
{
    seedDemo();
    expectBenchmarkRun({"--scroll-benchmark"}, scrollReport());
}

TEST_F(DiagnosticSwitchesX11Test, BothBenchmarksRunOneAfterTheOtherAndQuitOnce)
{
    seedDemo();
    // In either order on the command line: preview, open-close, then scroll.
    expectBenchmarkRun({"--scroll-benchmark", "--preview-benchmark"}, previewReport() + scrollReport());
}

TEST_F(DiagnosticSwitchesX11Test, WithStayOpenTheBenchmarkedAppKeepsRunningUntilTerminated)
{
    seedDemo();
    launch({"--library", libraryFolder(), "--scroll-benchmark", "--benchmark-stay-open"}, true);
    ASSERT_TRUE(waitUntil([&] { return appErrors().contains("two seconds later") || app.state() != QProcess::Running; }, 30000))
        << appErrors().toStdString();
    QTest::qWait(1500);
    ASSERT_EQ(app.state(), QProcess::Running) << appErrors().toStdString();
    EXPECT_FALSE(panelWindow().isEmpty()); // the benchmark leaves the panel as it was
    expectLines(taggedLines(appErrors(), benchmarkTags), scrollReport(), appErrors());
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << appErrors().toStdString();
}

TEST_F(DiagnosticSwitchesX11Test, OnAnEmptyLibraryEachBenchmarkSaysSoAndQuits)
{
    const Finished finished = run({"--library", libraryFolder(), "--preview-benchmark", "--scroll-benchmark"}, 20000);
    EXPECT_EQ(finished.status, 0) << finished.errors.toStdString();
    expectLines(taggedLines(finished.errors, benchmarkTags),
        {R"(\[preview-perf\] benchmark unavailable: fewer than two items)",
            R"(\[scroll-perf\] benchmark unavailable: fewer than two items)"},
        finished.errors);
}

TEST_F(DiagnosticSwitchesX11Test, EverySummonPlaysTheScriptedKeysAgainstThePresetQuery)
{
    seedDemo();
    launch({"--library", libraryFolder(), "--query", "http", "--preview", "--keys", "s↓"}, true);
    const QStringList played = {
        // The preview opened at 1 s; "s" types, the arrow moves and is never typed.
        R"(\[keys\] 's' → query "https", presentation side, typing (true|false))",
        R"(\[keys\] '↓' → query "https", presentation side, typing (true|false))",
    };
    for (int summon = 1; summon <= 2; ++summon) {
        SCOPED_TRACE(summon);
        xdotool({"key", "super+shift+v"});
        ASSERT_TRUE(waitUntil([] { return !panelWindow().isEmpty(); }, 5000)) << appErrors().toStdString();
        ASSERT_TRUE(waitUntil([&] { return taggedLines(appErrors(), {"[keys]"}).size() >= 2 * summon; }, 8000))
            << appErrors().toStdString();
        QTest::qWait(400); // nothing more is played
        expectLines(taggedLines(appErrors(), {"[keys]"}).mid(2 * (summon - 1)), played, appErrors());
        xdotool({"key", "super+shift+v"}); // the shortcut again puts the panel away
        ASSERT_TRUE(waitUntil([] { return panelWindow().isEmpty(); }, 5000)) << appErrors().toStdString();
    }
}

TEST_F(DiagnosticSwitchesX11Test, TheFrameTraceFollowsThePreviewAndTypingWinsOverTheOtherScripts)
{
    seedDemo();
    const QRegularExpression request(R"(^\[resize\] \d+\.\d+ → \d+\.\d+, animated (true|false), changed (true|false), visible (true|false), reduce motion (true|false)$)");
    const QRegularExpression step(R"(^\[resize\]   \d+\.\d+ → \d+\.\d+$)");
    struct Case {
        QStringList script;
        bool previewOpens;
    };
    const Case cases[] = {
        {{"--query", "http", "--preview"}, true},
        // Typed text alone plays: no key replay, no preset query, so no preview and no frame request.
        {{"--type", "zzqx", "--keys", "a", "--query", "http", "--preview"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.join(' ').toStdString());
        launch(QStringList{"--library", libraryFolder(), "--trace-resize"} + c.script, true);
        const Finished opened = run({"--open"}, 10000); // a second launch, handed to the running one
        ASSERT_EQ(opened.status, 0) << opened.errors.toStdString();
        ASSERT_TRUE(waitUntil([] { return !panelWindow().isEmpty(); }, 5000)) << appErrors().toStdString();
        QTest::qWait(2500); // past every scripted step
        const QString said = appErrors();
        EXPECT_TRUE(taggedLines(said, {"[keys]"}).isEmpty()) << said.toStdString();
        const QStringList resizes = taggedLines(said, {"[resize]"});
        EXPECT_EQ(!resizes.isEmpty(), c.previewOpens) << said.toStdString();
        for (const QString& line : resizes)
            EXPECT_TRUE(request.match(line).hasMatch() || step.match(line).hasMatch()) << line.toStdString();
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return app.state() == QProcess::NotRunning; }, 5000));
        EXPECT_EQ(app.exitCode(), 0) << appErrors().toStdString();
    }
}

TEST_F(DiagnosticSwitchesX11Test, TheHealthReportNamesPasteAccessAndAKeyboardGrabOfAnotherApp)
{
    seedDemo();
    const Finished free = run({"--doctor", "--library", libraryFolder()});
    EXPECT_EQ(free.status, 0) << free.out.toStdString() << free.errors.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(✓ Accessibility +available \(X11, XTEST\)\n)").match(free.out).hasMatch()) << free.out.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(✓ Secure input +off\n)").match(free.out).hasMatch()) << free.out.toStdString();
    EXPECT_TRUE(free.out.contains("10 items")) << free.out.toStdString();

    OtherXClient locker;
    ASSERT_TRUE(locker.isConnected());
    ASSERT_TRUE(locker.grabKeyboard());
    const Finished grabbed = run({"--doctor", "--library", libraryFolder()});
    locker.ungrabKeyboard();
    EXPECT_EQ(grabbed.status, 0) << grabbed.out.toStdString() << grabbed.errors.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(✗ Secure input +ON \(some app is capturing keys\)\n)").match(grabbed.out).hasMatch())
        << grabbed.out.toStdString();

    const Finished released = run({"--doctor", "--library", libraryFolder()});
    EXPECT_TRUE(released.out.contains(QRegularExpression(R"(Secure input +off\n)"))) << released.out.toStdString();
}

TEST_F(DiagnosticSwitchesX11Test, TheExpandCycleReportsEachSwitchFromTheFirstSummonAndASecondSummonDoesNotDoubleIt)
{
    seedDemo();
    launch({"--library", libraryFolder(), "--query", "http", "--preview", "--expand-cycle"}, true);
    const Finished opened = run({"--open"}, 10000); // the first summon of this process
    ASSERT_EQ(opened.status, 0) << opened.errors.toStdString();
    const auto morphs = [&] { return taggedLines(appErrors(), {"[morph]"}); };
    // Reports at 1.4 s (the side card, so "collapse"), then 2.8 s (the expanded one) and 4.2 s.
    ASSERT_TRUE(waitUntil([&] { return morphs().size() >= 3; }, 8000)) << appErrors().toStdString();
    const QString line = R"(\[morph\] %1 (text|code|link|image|screenshot|file|color|app|\?): \d+ frames, worst \d+\.\dms, >25ms: \d+)";
    expectLines(morphs().mid(0, 3), {line.arg("collapse"), line.arg("expand"), line.arg("collapse")}, appErrors());

    xdotool({"key", "super+shift+v"}); // away, and back: the script plays again
    ASSERT_TRUE(waitUntil([] { return panelWindow().isEmpty(); }, 5000)) << appErrors().toStdString();
    xdotool({"key", "super+shift+v"});
    ASSERT_TRUE(waitUntil([] { return !panelWindow().isEmpty(); }, 5000)) << appErrors().toStdString();
    const qsizetype before = morphs().size();
    QTest::qWait(3500); // two firings of one cycle; a second cycle beside it would make four
    const qsizetype after = morphs().size();
    EXPECT_GE(after - before, 1) << appErrors().toStdString();
    EXPECT_LE(after - before, 3) << appErrors().toStdString();
}
