// The built program asked for its switches, its version or given one it does not know: it answers and
// ends before it builds anything, whether or not another Tavrix runs.
#include <QDir>

#include "Support/TavrixAppFixture.h"

namespace {

class CommandLineX11Test : public TavrixAppFixture {
protected:
    CommandLineX11Test() : TavrixAppFixture(TAVRIX_PROGRAM) {}

    void expectAnswers()
    {
        const struct {
            QStringList arguments;
            int status;
            QString out;    // what standard output holds
            QString errors; // what standard error holds
        } cases[] = {
            {{"--help"}, 0, "--library DIR", ""},
            {{"--open", "--help"}, 0, "--selftest", ""},
            {{"--version"}, 0, "Tavrix 1.0 (1)", ""},
            {{"--no-such-switch"}, 1, "", "--no-such-switch"},
            {{"--open", "--library", "x", "stray"}, 1, "", "stray"},
            {{"--library=x"}, 1, "", "--library=x"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString());
            const QStringList before = everything();
            const Finished finished = run(c.arguments, 10000);
            EXPECT_EQ(finished.status, c.status) << finished.errors.toStdString();
            EXPECT_TRUE(finished.out.contains(c.out)) << finished.out.toStdString();
            EXPECT_TRUE(finished.errors.contains(c.errors)) << finished.errors.toStdString();
            if (c.out.isEmpty()) {
                EXPECT_TRUE(finished.out.isEmpty()) << finished.out.toStdString();
            }
            EXPECT_EQ(everything(), before); // nothing made: no settings, library, lock or socket
        }
    }
};

} // namespace

TEST_F(CommandLineX11Test, HelpVersionAndUnknownSwitchesAnswerAndEndBeforeAnythingIsMade)
{
    expectAnswers();
}

TEST_F(CommandLineX11Test, HelpVersionAndUnknownSwitchesAnswerTheSameWithTavrixRunning)
{
    launch();
    expectAnswers();
    EXPECT_EQ(app.state(), QProcess::Running);
}

// Fixed: with a display that cannot be opened every mode aborted inside Qt's platform plugin, even those
// that show nothing. They now run without a display; the application names the display and ends.
TEST_F(CommandLineX11Test, ADisplayThatCannotBeOpenedStopsOnlyTheApplication)
{
    for (const QString platform : {"xcb", ""}) {
        SCOPED_TRACE(platform.toStdString());
        environmentChanges = {{"DISPLAY", ":9999"}, {"QT_QPA_PLATFORM", platform}, {"WAYLAND_DISPLAY", ""},
            {"XDG_SESSION_TYPE", ""}};
        const struct {
            QStringList arguments;
            int status;
            QString out;
            QString errors;
        } cases[] = {
            {{"--seed-demo", "--library", root.filePath("demo")}, 0, "Seeded", ""},
            {{"--load-test", "20", "--library", root.filePath("load")}, 0, "", ""},
            {{"--doctor"}, -2, "Library", ""},
            {{}, 1, "", "could not open the display \":9999\""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString());
            const Finished finished = run(c.arguments, 60000);
            if (c.status == -2) {
                EXPECT_GE(finished.status, 0) << finished.errors.toStdString(); // ended by itself, whatever it found
            } else {
                EXPECT_EQ(finished.status, c.status) << finished.errors.toStdString();
            }
            EXPECT_TRUE(finished.out.contains(c.out)) << finished.out.toStdString();
            EXPECT_TRUE(finished.errors.contains(c.errors)) << finished.errors.toStdString();
        }
        QDir(root.filePath("demo")).removeRecursively();
        QDir(root.filePath("load")).removeRecursively();
    }
}
