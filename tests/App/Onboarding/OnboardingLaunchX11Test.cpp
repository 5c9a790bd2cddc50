#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QSystemTrayIcon>
#include <QThread>

#include "Support/ViewTesting.h"
#include "Support/Xclip.h"

namespace {

const QString windowTitle = QStringLiteral("^Welcome to Tavrix$");

// Dark pixels where the last screen draws a panel along the bottom (or, with `top`, along the top).
int darkPanelPixels(const QImage& shown, bool top = false);

// The built program in a home of its own, launched the way a user launches it.
class OnboardingLaunchX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    void TearDown() override
    {
        if (program && program->state() != QProcess::NotRunning)
            stop();
    }

    // The last screen as shown with trayer along the top or the bottom, once a panel is drawn at that
    // edge (the tray takes the icon in a moment after launch), or after 8 s; dumped for people to look at.
    QImage lastScreenWithATray(bool top)
    {
        QProcess tray;
        tray.start(QStringLiteral("trayer"), {"--edge", top ? "top" : "bottom", "--align", "right", "--widthtype",
                                              "pixel", "--width", "120", "--height", "32"});
        EXPECT_TRUE(tray.waitForStarted());
        EXPECT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
        launch({QStringLiteral("--onboarding"), QStringLiteral("--onboarding-step"), QStringLiteral("4")});
        const QString window = waitForWindow(15000);
        EXPECT_FALSE(window.isEmpty());
        QImage shown;
        waitUntil([&] {
            shown = QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong())).toImage();
            return darkPanelPixels(shown, top) > 1000;
        }, 8000);
        QThread::msleep(300); // the screen's entrances are over
        shown = QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong())).toImage();
        ViewTesting::dump(shown, QStringLiteral("onboarding"), QStringLiteral("x11-tray-%1-4").arg(top ? "top" : "bottom"));
        stop();
        tray.kill();
        tray.waitForFinished(3000);
        return shown;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const struct {
            const char* name;
            const char* folder;
        } folders[] = {{"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                       {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& f : folders) {
            const QString path = home.filePath(QString::fromLatin1(f.folder));
            QDir().mkpath(path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(f.name), path);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TAVRIX_FETCH_POLICY"), QStringLiteral("off"));
        return env;
    }

    void launch(const QStringList& arguments = {})
    {
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment());
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(QStringLiteral(TAVRIX_PROGRAM), arguments);
        ASSERT_TRUE(program->waitForStarted(10000));
    }

    void stop()
    {
        program->terminate();
        EXPECT_TRUE(program->waitForFinished(10000));
    }

    static QString xdotool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The onboarding window's id while it is on screen, else empty.
    static QString visibleWindow()
    {
        const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     windowTitle});
        return ids.section(QLatin1Char('\n'), 0, 0);
    }

    // The window's id once it is on screen within `ms`; empty if it never comes.
    static QString waitForWindow(int ms)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            const QString id = visibleWindow();
            if (!id.isEmpty() || deadline.hasExpired())
                return id;
            QThread::msleep(100);
        }
    }

    bool completedFlag() const
    {
        QSettings conf(home.filePath(QStringLiteral("config/Tavrix/Tavrix.conf")), QSettings::IniFormat);
        return conf.value(QStringLiteral("hasCompletedOnboarding")).toString() == QLatin1String("true");
    }

    QTemporaryDir home;
    std::unique_ptr<QProcess> program;
};

} // namespace

TEST_F(OnboardingLaunchX11Test, FirstLaunchShowsItOnceAndTheSwitchShowsItAgain)
{
    launch();
    const QString window = waitForWindow(15000);
    ASSERT_FALSE(window.isEmpty()) << "no onboarding window on the first launch";
    const QStringList geometry = xdotool({QStringLiteral("getwindowgeometry"), window}).split(QLatin1Char('\n'));
    EXPECT_TRUE(geometry.last().contains(QStringLiteral("560x566"))) << geometry.join(' ').toStdString();

    // Escape, as the user presses it, closes the window and completes the onboarding.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Escape")});
    QDeadlineTimer closed(10000);
    while (!closed.hasExpired() && !visibleWindow().isEmpty())
        QThread::msleep(100);
    EXPECT_TRUE(visibleWindow().isEmpty()) << "Escape left the window open";
    EXPECT_TRUE(completedFlag());
    stop();

    launch();
    EXPECT_TRUE(waitForWindow(4000).isEmpty()) << "the onboarding came back after it was completed";
    stop();

    launch({QStringLiteral("--onboarding")});
    EXPECT_FALSE(waitForWindow(15000).isEmpty()) << "--onboarding did not show it";
    stop();
}

namespace {

// Pixels of the done hint's green in the band where the summon screen shows its hint.
int greenHintPixels(const QString& window)
{
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong())).toImage();
    int green = 0;
    for (int y = 400; y < std::min(shown.height(), 480); ++y)
        for (int x = 150; x < std::min(shown.width(), 410); ++x) {
            const QColor c = shown.pixelColor(x, y);
            green += c.green() > c.red() + 60 && c.green() > c.blue() + 40;
        }
    return green;
}

} // namespace

TEST_F(OnboardingLaunchX11Test, PressingTheShortcutOnTheSummonScreenShowsItsDoneHint)
{
    launch({QStringLiteral("--onboarding-step"), QStringLiteral("1")});
    const QString window = waitForWindow(15000);
    ASSERT_FALSE(window.isEmpty());
    QThread::msleep(1000); // the screen's parts have entered
    EXPECT_EQ(greenHintPixels(window), 0);

    // The panel shortcut, as the user presses it, summons the panel; pressed again, it goes.
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")});
    QThread::msleep(800);
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")});
    QDeadlineTimer deadline(8000);
    int green = 0;
    while (!deadline.hasExpired() && (green = greenHintPixels(window)) < 10)
        QThread::msleep(200);
    EXPECT_GE(green, 10) << "the summon screen did not notice the shortcut";
    stop();
}

namespace {

// Dark pixels along the bottom of the last screen's picture, where a panel along the bottom is drawn,
// or along its top (`top`), where a panel along the top is.
int darkPanelPixels(const QImage& shown, bool top)
{
    int dark = 0;
    const int first = top ? 100 : 185;
    for (int y = first; y < first + 20; ++y)
        for (int x = 110; x < 450; ++x)
            dark += shown.pixelColor(x, y).lightness() < 70;
    return dark;
}

} // namespace

// On a desktop without a tray (Xvfb with openbox) the last screen draws no panel and says how to get back
// in; with a tray (trayer) it draws the panel with Tavrix's icon. Every screen is dumped for people to
// look at.
TEST_F(OnboardingLaunchX11Test, TheLastScreenShowsTheDesktopsTrayOrHowToGetBackWithoutOne)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    for (int step = 0; step < 5; ++step) {
        launch({QStringLiteral("--onboarding"), QStringLiteral("--onboarding-step"), QString::number(step)});
        const QString window = waitForWindow(15000);
        ASSERT_FALSE(window.isEmpty());
        QThread::msleep(1200); // the fade and the screen's entrances are over
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong())).toImage();
        ViewTesting::dump(shown, QStringLiteral("onboarding"), QStringLiteral("x11-no-tray-%1").arg(step));
        if (step == 4)
            EXPECT_EQ(darkPanelPixels(shown), 0);
        stop();
    }

    const QImage shown = lastScreenWithATray(false);
    EXPECT_GT(darkPanelPixels(shown), 1000);
    EXPECT_LT(darkPanelPixels(shown, true), 100);
}

// Fixed: with trayer along the top the last screen drew a panel along the bottom. Trayer keeps the
// window that owns the tray off every screen, so its place said nothing and the desktop's name decided;
// the place now comes from where Tavrix's own icon is.
TEST_F(OnboardingLaunchX11Test, TheLastScreenDrawsATrayAlongTheTopWhereTheTrayIs)
{
    const QImage shown = lastScreenWithATray(true);
    EXPECT_GT(darkPanelPixels(shown, true), 1000);
    EXPECT_LT(darkPanelPixels(shown), 100);
}
