// A day of use pressed into minutes: soak TAVRIX MINUTES. Starts the application (in the folders and on
// the X server the caller set up, see bench/soak), then copies a text every 2 s, a screenshot-sized
// picture every 4 s (each one different) and summons and dismisses the panel every 10 s, while it reads
// the application's resident (RSS) and proportional (PSS) memory every 10 s. Prints the samples, then the
// least-squares slope of each per hour over the samples after the first minute (the launch, the text
// recogniser's first load and the first summon are behind it by then).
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

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: soak TAVRIX MINUTES\n");
        return 2;
    }
    const QString tavrix = QString::fromLocal8Bit(argv[1]);
    const double minutes = QString::fromLocal8Bit(argv[2]).toDouble();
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
    std::printf("load average at the start: %s\n", qPrintable(loadAverage()));
    std::printf("%8s %9s %9s\n", "seconds", "RSS MB", "PSS MB");

    std::vector<Sample> samples;
    int texts = 0, images = 0, summons = 0;
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; clock.elapsed() < minutes * 60000; ++tick) {
        // One tick every 2 s: a text; every second tick a picture; every fifth a summon and its dismissal.
        const qint64 tickStart = clock.elapsed();
        copy(QString("soak text %1: a line copied from an editor, an address, a command").arg(texts++).toUtf8(),
            "text/plain;charset=utf-8");
        if (tick % 2 == 1) {
            copy(screenshot(images++), "image/png");
        }
        if (tick % 5 == 4) {
            run(tavrix, {"--open"});
            QThread::msleep(700);
            run(tavrix, {"--open"});
            ++summons;
        }
        if (tick % 5 == 0) {
            Sample sample{double(clock.elapsed()) / 1000, 0, 0};
            if (!readMemory(application.processId(), sample)) {
                std::fprintf(stderr, "soak: the application ended\n");
                return 1;
            }
            samples.push_back(sample);
            std::printf("%8.0f %9.1f %9.1f\n", sample.seconds, sample.rssMB, sample.pssMB);
            std::fflush(stdout);
        }
        const qint64 rest = 2000 - (clock.elapsed() - tickStart);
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
    std::printf("load average at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}
