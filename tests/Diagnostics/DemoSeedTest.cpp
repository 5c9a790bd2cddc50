/*
 * Checks the sample content used for demonstrations: the generated checkerboard picture, the list
 * of sample captures, and what a library holds after they are seeded. The fixture gives each test
 * its own settings and an empty library in a temporary folder. Seeding sends the samples through
 * the capture gate and prints a line for each, then a summary, so the tests compare the printed
 * text with what the store then contains.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "Store/Settings.h"
#include "Diagnostics/DemoSeed.h"
#include "Diagnostics/SelfTestFixtures.h"
#include "Panel/PanelModel.h"
#include "Platform/UserDefaults.h"
#include "Store/ClipStore.h"
#include "Support/ImageBytes.h"

namespace {

TEST(SelfTestFixtures, CheckerboardIsDarkTopLeftInFortyPixelSquares)
{
    const QImage image = ImageBytes::decoded(SelfTest::checkerboardPNG());
    ASSERT_EQ(image.size(), QSize(1200, 800));
    // A square is dark when its column and row numbers add up to an even number. The pixel (1199,
    // 799) lies in column 29, row 19, sum 48, so it is dark; (1199, 0) lies in column 29, row 0,
    // so it is light.
    const struct { int x, y; QColor color; } probes[] = {
        {0, 0, QColor(20, 24, 40)}, {39, 39, QColor(20, 24, 40)}, {40, 0, QColor(235, 240, 245)},
        {0, 40, QColor(235, 240, 245)}, {40, 40, QColor(20, 24, 40)}, {1199, 799, QColor(20, 24, 40)},
        {1199, 0, QColor(235, 240, 245)},
    };
    for (const auto& p : probes)
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.color) << p.x << "," << p.y;
    EXPECT_EQ(qAlpha(image.pixel(600, 400)), 255);
}

TEST(DemoSeed, SamplesAreAgedFromOneStartTime)
{
    const std::vector<CaptureRequest> samples = DemoSeed::samples(1'000'000);
    ASSERT_EQ(samples.size(), 10u);
    // Ages in seconds before the start time, from 4320 (72 minutes) to 288000 (80 hours), newest
    // first.
    const double ages[] = {4320, 8640, 11160, 16200, 18000, 21600, 93600, 108000, 187200, 288000};
    const bool explicitOnes[] = {true, true, false, false, true, false, false, false, true, false};
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].createdAt, 1'000'000 - ages[i]) << i;
        EXPECT_EQ(samples[i].isExplicit, explicitOnes[i]) << i;
        EXPECT_TRUE(samples[i].metadata.empty());
    }
    EXPECT_EQ(samples[4].text->size(), 182);
    // Five line breaks, so the sample is six lines long.
    EXPECT_EQ(samples[4].text->count('\n'), 5);
}

class DemoSeedLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh name for each test keeps its settings apart from those of other tests. The
        // settings file is not placed in the temporary folder by this code, so TearDown removes it
        // by its path.
        defaults = std::make_shared<UserDefaults>("demo." + QUuid::createUuid().toString(QUuid::Id128));
        settings = std::make_unique<Settings>(defaults);
        store = std::make_unique<ClipStore>(LibraryPaths{dir.filePath("library")});
    }
    void TearDown() override { QFile::remove(defaults->path()); }

    QString seeded()
    {
        QString text;
        QTextStream out(&text);
        EXPECT_EQ(DemoSeed::seed(*store, *settings, out, 0.05), 0);
        return text;
    }

    // Members are destroyed in reverse order, so the store goes before the temporary folder that
    // holds its library is removed.
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ClipStore> store;
};

TEST_F(DemoSeedLibrary, FillsAnEmptyLibraryWithPinnedAndRecentSamples)
{
    const QString printed = seeded();
    // A line as each sample lands, then the count.
    const QStringList lines = printed.split('\n', Qt::SkipEmptyParts);
    // Ten sample lines and the summary. The line about refused samples is printed only when there
    // are some, so it would show here as a twelfth.
    ASSERT_EQ(lines.size(), 11) << printed.toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("  %1/10 stored: ").arg(i + 1))) << lines[i].toStdString();
    EXPECT_EQ(lines[0].toStdString(), "  1/10 stored: The best tools feel invisible until the moment you need th…");
    EXPECT_EQ(lines[10], "Seeded 10 items into " + store->paths().root);
    const std::vector<PanelModel::Section> sections = PanelModel::build(QString(), *store);
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(sections[0].items.size(), 4u); // the explicit samples, pinned
    size_t recent = 0;
    // The unpinned samples may be spread over several sections, so they are added up instead of
    // expected in one.
    for (size_t i = 1; i < sections.size(); ++i)
        recent += sections[i].items.size();
    EXPECT_EQ(recent, 6u);

    ClipStore::Filter shots;
    shots.kinds = {ItemKind::screenshot};
    const std::vector<ClipItem> screenshots = store->items(shots);
    ASSERT_EQ(screenshots.size(), 1u);
    EXPECT_EQ(screenshots[0].source.domain, "reddit.com");
    ASSERT_TRUE(screenshots[0].blobPath);
    EXPECT_TRUE(screenshots[0].blobPath->endsWith(".png"));
    // The stored blobPath has to be resolved against the library before the file can be opened.
    const std::optional<QString> file = store->paths().resolve(*screenshots[0].blobPath);
    ASSERT_TRUE(file);
    QFile blob(*file);
    ASSERT_TRUE(blob.open(QIODevice::ReadOnly));
    // The same size as the checkerboard picture: the image came through the store whole.
    EXPECT_EQ(ImageBytes::decoded(blob.readAll()).size(), QSize(1200, 800));

    ClipStore::Filter colors;
    colors.kinds = {ItemKind::color};
    EXPECT_EQ(store->items(colors).size(), 2u);
}

TEST_F(DemoSeedLibrary, CountsWhatTheGateRefused)
{
    // Paused without an end time. The gate then lets only explicit captures through: four of the
    // ten samples are explicit, so four are stored and six refused.
    settings->pause(std::nullopt);
    const QString printed = seeded();
    EXPECT_EQ(printed.count(QStringLiteral("/10 stored: ")), 4);
    EXPECT_EQ(printed.count(QStringLiteral(" not stored: refused by the capture gate or a duplicate\n")), 6);
    EXPECT_TRUE(printed.startsWith(QStringLiteral("  1/10 stored: ")));
    // The third sample is the first that is not explicit, and it keeps its place in the numbering
    // although nothing was stored for it.
    EXPECT_TRUE(printed.contains(QStringLiteral("\n  3/10 not stored: ")));
    EXPECT_TRUE(printed.endsWith("Seeded 4 items into " + store->paths().root
        + "\n  (6 samples refused by the capture gate or dropped as duplicates)\n")) << printed.toStdString();
    EXPECT_EQ(store->count(), 4);
}

} // namespace
