// A day of use pressed into minutes: soak TAVRIX MINUTES [TEXT PICTURE SUMMON]. Starts the application
// (in the folders and on the X server the caller set up, see bench/soak), then copies a text every TEXT
// seconds, a screenshot-sized picture every PICTURE seconds (each one different) and summons and dismisses
// the panel every SUMMON seconds (2, 4 and 10 unless given), while it reads the application's resident
// (RSS) and proportional (PSS) memory every 10 s. Prints the samples, then the least-squares slope of each
// per hour over the samples after the first minute and after the first five (the launch, the text
// recogniser's first load and the first summons are behind it by then).
//
// soak TAVRIX --pictures N: the memory curve of pictures shown. Copies N pictures, one every 1.5 s, and
// after every fifth summons the panel (which draws the newest ones) and puts it away; prints RSS and PSS
// before the first and after each summon.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <vector>

#include "Support/ImageBytes.h"

namespace {

struct Sample {
    double seconds;
    double rssMB;
    double pssMB;
};

// "Rss:" and "Pss:" of the process's summary of its mappings, in MB.
bool readMemory(qint64 pid, Sample& sample)
{
    QFile rollup(QString("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return false;
    int found = 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        const double kilobytes = line.mid(4).simplified().split(' ').value(0).toDouble();
        if (line.startsWith("Rss:")) {
            sample.rssMB = kilobytes / 1024;
            ++found;
        } else if (line.startsWith("Pss:")) {
            sample.pssMB = kilobytes / 1024;
            ++found;
        }
    }
    return found == 2;
}

QString loadAverage()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString("?");
}

QByteArray screenshot(int n)
{
    QImage image(700, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 60, 245));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    for (int line = 0; line < 6; ++line)
        painter.drawText(30, 60 + line * 44, QString("Screenshot %1, line %2 of what was on screen").arg(n).arg(line));
    painter.fillRect(30 + n % 400, 360, 240, 80 + n % 150, QColor::fromHsv((n * 71) % 360, 180, 170));
    painter.end();
    return ImageBytes::encode(image, "png");
}

// xclip keeps the selection from a process of its own, which ends when the next copy takes it.
void copy(const QByteArray& bytes, const QString& type)
{
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start("xclip", {"-selection", "clipboard", "-t", type, "-i"});
    xclip.waitForStarted();
    xclip.write(bytes);
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
}

void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(10000);
}

// Least-squares slope of y over the samples from `fromSeconds` on, per hour.
double slopePerHour(const std::vector<Sample>& samples, double fromSeconds, double Sample::*y)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        if (s.seconds < fromSeconds)
            continue;
        const double x = s.seconds / 3600;
        n += 1;
        sx += x;
        sy += s.*y;
        sxx += x * x;
        sxy += x * (s.*y);
    }
    const double d = n * sxx - sx * sx;
    return n < 2 || d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

void summon(const QString& tavrix)
{
    run(tavrix, {"--open"});
    QThread::msleep(700);
    run(tavrix, {"--open"});
}

int curve(const QString& tavrix, qint64 pid, int pictures)
{
    std::printf("%8s %9s %9s\n", "pictures", "RSS MB", "PSS MB");
    for (int n = 0; n <= pictures; ++n) {
        if (n > 0) {
            copy(screenshot(n), "image/png");
            QThread::msleep(1500); // its thumbnail made by then
        }
        if (n % 5 != 0)
            continue;
        if (n > 0)
            summon(tavrix);
        QThread::msleep(1500);
        Sample sample{0, 0, 0};
        if (!readMemory(pid, sample)) {
            std::fprintf(stderr, "soak: the application ended\n");
            return 1;
        }
        std::printf("%8d %9.1f %9.1f\n", n, sample.rssMB, sample.pssMB);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool isCurve = args.size() == 4 && args[2] == "--pictures";
    if (!isCurve && args.size() != 3 && args.size() != 6) {
        std::fprintf(stderr, "usage: soak TAVRIX MINUTES [TEXT PICTURE SUMMON] | soak TAVRIX --pictures N\n");
        return 2;
    }
    const QString tavrix = args[1];
    const double minutes = isCurve ? 0 : args[2].toDouble();
    const int textEvery = args.size() == 6 ? args[3].toInt() : 2;
    const int pictureEvery = args.size() == 6 ? args[4].toInt() : 4;
    const int summonEvery = args.size() == 6 ? args[5].toInt() : 10;
    if (textEvery < 1 || pictureEvery < 1 || summonEvery < 1) {
        std::fprintf(stderr, "soak: every period is a whole number of seconds, at least 1\n");
        return 2;
    }
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/Tavrix/instance";
    QFile::remove(socket);

    QProcess application;
    application.setStandardOutputFile(QProcess::nullDevice());
    application.setStandardErrorFile(QProcess::nullDevice());
    application.start(tavrix, {});
    if (!application.waitForStarted())
        return 1;
    for (int i = 0; i < 400 && !QFile::exists(socket); ++i)
        QThread::msleep(50);
    if (!QFile::exists(socket)) {
        std::fprintf(stderr, "soak: the application did not start\n");
        return 1;
    }
    QThread::msleep(3000); // settled after its launch
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));
    if (isCurve) {
        const int result = curve(tavrix, application.processId(), args[3].toInt());
        std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
        application.terminate();
        application.waitForFinished(5000);
        return result;
    }
    std::printf("%8s %9s %9s\n", "seconds", "RSS MB", "PSS MB");

    std::vector<Sample> samples;
    int texts = 0, images = 0, summons = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 nextSample = 0;
    for (int second = 0; clock.elapsed() < minutes * 60000; ++second) {
        // One tick a second: a text, a picture and a summon each on its own beat.
        const qint64 tickStart = clock.elapsed();
        if (second % textEvery == 0)
            copy(QString("soak text %1: a line copied from an editor, an address, a command").arg(texts++).toUtf8(),
                "text/plain;charset=utf-8");
        if (second % pictureEvery == pictureEvery - 1)
            copy(screenshot(images++), "image/png");
        if (second % summonEvery == summonEvery - 1) {
            summon(tavrix);
            ++summons;
        }
        if (clock.elapsed() >= nextSample) {
            nextSample += 10000;
            Sample sample{double(clock.elapsed()) / 1000, 0, 0};
            if (!readMemory(application.processId(), sample)) {
                std::fprintf(stderr, "soak: the application ended\n");
                return 1;
            }
            samples.push_back(sample);
            std::printf("%8.0f %9.1f %9.1f\n", sample.seconds, sample.rssMB, sample.pssMB);
            std::fflush(stdout);
        }
        const qint64 rest = 1000 - (clock.elapsed() - tickStart);
        if (rest > 0)
            QThread::msleep(rest);
    }
    Sample last{double(clock.elapsed()) / 1000, 0, 0};
    if (readMemory(application.processId(), last))
        samples.push_back(last);
    application.terminate();
    application.waitForFinished(5000);

    std::printf("copied %d texts and %d pictures, summoned %d times in %.1f minutes\n", texts, images, summons,
        double(clock.elapsed()) / 60000);
    std::printf("slope after the first minute: RSS %+.1f MB/hour, PSS %+.1f MB/hour\n",
        slopePerHour(samples, 60, &Sample::rssMB), slopePerHour(samples, 60, &Sample::pssMB));
    std::printf("slope after the first five minutes: RSS %+.1f MB/hour, PSS %+.1f MB/hour\n",
        slopePerHour(samples, 300, &Sample::rssMB), slopePerHour(samples, 300, &Sample::pssMB));
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
