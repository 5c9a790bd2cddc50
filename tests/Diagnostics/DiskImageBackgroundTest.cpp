/*
 * Checks the command-line action that draws the installer window's background and writes it as a
 * PNG. Each run gets a made-up argument list and gives back the exit status with the printed line.
 * The picture is judged by a few sampled pixels with tolerances instead of a stored reference
 * image, so small changes in rendering do not fail the test.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Util/LaunchOptions.h"

#include "Diagnostics/DiskImageBackground.h"

namespace {

struct Outcome {
    int status;
    QString line;
};

Outcome runWith(const std::vector<std::string>& arguments)
{
    QString printed;
    QTextStream out(&printed);
    const int status = DiskImageBackground::run(LaunchOptions(arguments), out);
    // Pushes out whatever the stream still holds, so that the returned line is complete.
    out.flush();
    return {status, printed};
}

TEST(DiskImageBackground, WritesTheBackgroundAsPng)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("background.any"); // the extension is not examined
    const Outcome outcome = runWith({"tavrix", "--dmg-background", path.toStdString()});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.line, QStringLiteral("✓ %1 (640×396 at 2×)\n").arg(path));

    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    // 640 by 396 points at two pixels a point.
    EXPECT_EQ(image.size(), QSize(1280, 792));
    EXPECT_TRUE(image.hasAlphaChannel());

    // The top right is farthest from the glow: close to the top of the wash, (239, 245, 254).
    const QColor corner = image.pixelColor(1279, 0);
    EXPECT_NEAR(corner.red(), 239, 3);
    EXPECT_NEAR(corner.green(), 245, 3);
    EXPECT_NEAR(corner.blue(), 254, 2);
    // The shaft at (300, 208) points, y upwards: darker than the wash just above it.
    const QColor shaft = image.pixelColor(600, (396 - 208) * 2);
    const QColor above = image.pixelColor(600, (396 - 230) * 2);
    EXPECT_LT(shaft.lightness(), above.lightness() - 20);
    // The caption is centred around x = 320 points, about 44 points above the bottom edge.
    int darkest = 255;
    // Searches columns 500 to 779 and rows 680 to 703, a box around the caption. One dark pixel is
    // enough, so the test does not depend on the exact shape of the letters.
    for (int x = 500; x < 780; ++x)
        for (int y = 792 - 44 * 2 - 24; y < 792 - 44 * 2; ++y)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    EXPECT_LT(darkest, 180);

    // Leaves a copy beside the test program for a person to look at; no check depends on it.
    const QString dump = QCoreApplication::applicationDirPath() + "/png/diagnostics";
    QDir().mkpath(dump);
    image.save(dump + "/installer-background.png");
}

TEST(DiskImageBackground, FailuresPrintTheirLineAndWriteNothing)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath("missing/background.png");

    const Outcome usageLast = runWith({"tavrix", "--dmg-background"});
    EXPECT_EQ(usageLast.status, 1);
    EXPECT_EQ(usageLast.line, QStringLiteral("✗ usage: --dmg-background <path.png>\n"));
    // Without the option at all the action fails as well.
    EXPECT_EQ(runWith({"tavrix"}).status, 1);

    const Outcome unwritable = runWith({"tavrix", "--dmg-background", missingFolder.toStdString()});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.line.startsWith(QStringLiteral("✗ could not write %1: ").arg(missingFolder)))
        << unwritable.line.toStdString();
    // Longer than the bare message, so some reason must follow the colon.
    EXPECT_GT(unwritable.line.size(), QStringLiteral("✗ could not write %1: \n").arg(missingFolder).size());
    // A missing parent folder is an error and is not created on the way.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

} // namespace
