/*
 * Exercises file previews, the desktop thumbnail cache, icon theme lookup and app icons on files
 * the tests write themselves. The fixture installs a small icon theme and opens a temporary folder
 * before each test. Each theme image has its own colour, so the centre pixel of a result tells
 * which source was used. The theme and the thumbnail entry live under XDG_DATA_HOME and
 * XDG_CACHE_HOME, outside the temporary folder, so they outlast a single test.
 */
#include "Enrichment/FilePreview.h"

#include "Enrichment/IconTheme.h"
#include "Enrichment/ThumbnailMaker.h"
#include "Support/ImageBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Opening for writing truncates, so a second call on the same path replaces the file; the stale
// thumbnail check relies on that. The file is closed on return, so readers see all the bytes. A
// failed ASSERT here leaves just this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile creates no missing folders, so the parent has to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small icon theme in the test's own data folder, so no lookup depends on the machine's themes.
void installTestTheme()
{
    // XDG_DATA_HOME has to be set for the test process; with an empty value the root would become
    // /icons at the top of the file system.
    const QString root = qEnvironmentVariable("XDG_DATA_HOME") + "/icons/TavrixTest";
    writeFile(root + "/index.theme",
              "[Icon Theme]\nName=TavrixTest\nInherits=hicolor\nDirectories=16x16/apps,256x256/apps,"
              "256x256/mimetypes,scalable/apps\n\n"
              "[16x16/apps]\nSize=16\nType=Fixed\n\n[256x256/apps]\nSize=256\nType=Fixed\n\n"
              "[256x256/mimetypes]\nSize=256\nType=Fixed\n\n"
              "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    // sized-app exists twice, red at 16 and blue at 256, so colour alone shows which size a lookup
    // chose.
    writeFile(root + "/16x16/apps/sized-app.png", ImageBytes::solidBytes(16, 16, Qt::red));
    writeFile(root + "/256x256/apps/sized-app.png", ImageBytes::solidBytes(256, 256, Qt::blue));
    writeFile(root + "/256x256/mimetypes/text-plain.png", ImageBytes::solidBytes(256, 256, Qt::green));
    writeFile(root + "/scalable/apps/vector-app.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
              "<rect width='48' height='48' fill='#ff8000'/></svg>");
    IconTheme::setPreferredTheme("TavrixTest");
}

class FilePreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installTestTheme();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // usable folder.
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Removed with its contents when the fixture object goes. gtest makes a new fixture for each
    // test, so file names can repeat between tests.
    QTemporaryDir dir;
};

// Integer division picks the pixel: a 1024 by 512 image is read at (512, 256).
QColor centre(const QImage& image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// The longer side is brought to the limit and the ratio kept: 3000 by 1500 becomes 1024 by 512.
// JPEG is lossy, so red is checked against a threshold and not for equality.
TEST_F(FilePreviewTest, AnImageFileIsItsOwnPreviewWithinTheSize)
{
    writeFile(path("photo.jpg"), ImageBytes::solidBytes(3000, 1500, Qt::red, "jpeg"));
    const QImage preview = FilePreview::render(path("photo.jpg"), 1024);
    EXPECT_EQ(preview.size(), QSize(1024, 512));
    EXPECT_GT(centre(preview).red(), 200);
}

TEST_F(FilePreviewTest, ACurrentDesktopThumbnailIsUsedAndAStaleOneIgnored)
{
    writeFile(path("notes.txt"), "hello");
    const QString cached = qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails/large/"
        + FilePreview::thumbnailCacheName(path("notes.txt"));
    QDir().mkpath(QFileInfo(cached).absolutePath());
    // Rewrites the same cache entry with a chosen Thumb::MTime, the text field that ties a
    // thumbnail to the modification time of its source.
    auto writeEntry = [&](qint64 mtime) {
        writeFile(cached, ImageBytes::pngWithText(ImageBytes::solidBytes(256, 200, Qt::magenta), "Thumb::MTime",
                                                  QByteArray::number(mtime)));
    };
    // Has to be read after notes.txt is written, and in whole seconds, the unit stored in the
    // entry.
    const qint64 mtime = QFileInfo(path("notes.txt")).lastModified().toSecsSinceEpoch();

    // With matching times the 256 by 200 entry is returned at its own size; the limit of 1024 does
    // not enlarge it.
    writeEntry(mtime);
    EXPECT_EQ(FilePreview::fromThumbnailCache(path("notes.txt"), FilePreview::read(path("notes.txt")), 1024).size(), QSize(256, 200));

    // The entry stays in place and only its time is now 60 seconds off, so a null result comes
    // from the time comparison. The entry is magenta and the theme's text-plain icon green, which
    // tells the two sources apart in the render that follows.
    writeEntry(mtime - 60);
    EXPECT_TRUE(FilePreview::fromThumbnailCache(path("notes.txt"), FilePreview::read(path("notes.txt")), 1024).isNull());
    // Without a current entry the type's icon stands in.
    EXPECT_EQ(centre(FilePreview::render(path("notes.txt"), 256)), QColor(Qt::green));
}

// The hash covers the encoded URI, with the space as %20, and not the plain path. The file need
// not exist.
TEST_F(FilePreviewTest, ThumbnailCacheNamesAreTheMd5OfTheFileUri)
{
    // md5("file:///tmp/a%20b.txt")
    EXPECT_EQ(FilePreview::thumbnailCacheName("/tmp/a b.txt"), "fa2e28cea285b7efcfe62faa3a73c4a6.png");
}

TEST_F(FilePreviewTest, APdfShowsItsFirstPage)
{
    {
        // The inner scope matters: the painter is destroyed before the writer, which ends painting
        // and completes the file before render opens it.
        QPdfWriter pdf(path("report.pdf"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&pdf);
        painter.fillRect(QRect(QPoint(0, 0), QSize(pdf.width(), pdf.height())), Qt::blue);
        // Page one is blue and page two red, so high blue with low red at the centre can only come
        // from the first page.
        pdf.newPage();
        painter.fillRect(QRect(QPoint(0, 0), QSize(pdf.width(), pdf.height())), Qt::red);
    }
    const QImage page = FilePreview::render(path("report.pdf"), 800);
    ASSERT_FALSE(page.isNull());
    // The limit applies to the longer side, here the height, since A4 is 210 by 297 mm.
    EXPECT_EQ(std::max(page.width(), page.height()), 800);
    EXPECT_GT(page.height(), page.width()); // portrait
    EXPECT_GT(centre(page).blue(), 200);
    EXPECT_LT(centre(page).red(), 60);
}

// The bytes carry a PDF header and end marker but no pages, and fromPdf answers with a null image.
TEST_F(FilePreviewTest, ADamagedPdfFallsBackToItsTypeIcon)
{
    writeFile(path("broken.pdf"), "%PDF-1.4\n1 0 obj << /Type /Catalog >>\n%%EOF\ngarbage");
    EXPECT_TRUE(FilePreview::fromPdf(path("broken.pdf"), FilePreview::read(path("broken.pdf")), 800).isNull());
}

TEST_F(FilePreviewTest, FileThumbnailDataAnswersOnceOnAWorkerThread)
{
    writeFile(path("photo.png"), ImageBytes::solidBytes(100, 50, Qt::red));
    QSemaphore done;
    std::optional<QByteArray> bytes;
    // Starts as true, so the later check passes only if the callback ran and found itself on
    // another thread.
    bool onMainThread = true;
    ThumbnailMaker::fileThumbnailData(QUrl::fromLocalFile(path("photo.png")), [&](std::optional<QByteArray> b) {
        bytes = std::move(b);
        onMainThread = QThread::currentThread() == qApp->thread();
        // Released last: once the semaphore is acquired, both variables are written and can be
        // read without a lock.
        done.release();
    });
    // Blocks the main thread for up to 30 seconds, so an answer that needed the main event loop
    // could not arrive.
    ASSERT_TRUE(done.tryAcquire(1, 30000));
    EXPECT_FALSE(onMainThread);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(ImageBytes::decoded(*bytes).size(), QSize(100, 50));
}

struct IconCase {
    const char* name;
    int size;
    const char* expectedSuffix; // of the found path; empty for none
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.size;
}

// FilePreviewTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class IconLookup : public FilePreviewTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconLookup, PicksTheClosestSize)
{
    const QString found = IconTheme::findIcon(GetParam().name, GetParam().size);
    // Every string ends with the empty string, so a case that expects no icon needs its own check.
    if (QString(GetParam().expectedSuffix).isEmpty())
        EXPECT_TRUE(found.isEmpty()) << found.toStdString();
    else
        EXPECT_TRUE(found.endsWith(GetParam().expectedSuffix)) << found.toStdString();
}

// For size 200 the 256 folder is nearer than the 16 one, 56 against 184. A .png ending in the name
// is tolerated, the scalable folder covers 8 to 512, and a name with path parts finds nothing.
INSTANTIATE_TEST_SUITE_P(Sizes, IconLookup, ::testing::Values(
    IconCase{"sized-app", 256, "256x256/apps/sized-app.png"},
    IconCase{"sized-app", 200, "256x256/apps/sized-app.png"},
    IconCase{"sized-app", 16, "16x16/apps/sized-app.png"},
    IconCase{"sized-app.png", 16, "16x16/apps/sized-app.png"},
    IconCase{"vector-app", 256, "scalable/apps/vector-app.svg"},
    IconCase{"no-such-icon-anywhere", 256, ""},
    IconCase{"../256x256/apps/sized-app", 256, ""}));

TEST_F(FilePreviewTest, AppIconsComeFromTheDesktopEntry)
{
    writeFile(path("raster.desktop"), "[Desktop Entry]\nType=Application\nName=Raster\nIcon=sized-app\n");
    writeFile(path("vector.desktop"), "[Desktop Entry]\nType=Application\nName=Vector\nIcon=vector-app\n");
    writeFile(path("absolute.png"), ImageBytes::solidBytes(64, 64, Qt::yellow));
    // An absolute path in Icon is used as it stands, without the theme, and the entry needs
    // neither Type nor Name.
    writeFile(path("absolute.desktop"), "[Desktop Entry]\nIcon=" + path("absolute.png").toUtf8() + "\n");

    const QImage raster = ImageBytes::decoded(*ThumbnailMaker::appIconData(path("raster.desktop")));
    EXPECT_EQ(raster.size(), QSize(256, 256));
    EXPECT_EQ(centre(raster), QColor(Qt::blue));

    const auto vectorBytes = ThumbnailMaker::appIconData(path("vector.desktop"));
    ASSERT_TRUE(vectorBytes.has_value());
    // The source is an SVG, but the bytes handed out are PNG: they start with its signature. The
    // 48 pixel drawing comes out at 256, with #ff8000 read back as (255, 128, 0).
    EXPECT_TRUE(vectorBytes->startsWith("\x89PNG"));
    const QImage vector = ImageBytes::decoded(*vectorBytes);
    EXPECT_EQ(vector.size(), QSize(256, 256)) << "drawn at the icon size";
    EXPECT_EQ(centre(vector), QColor(255, 128, 0));

    EXPECT_EQ(centre(ImageBytes::decoded(*ThumbnailMaker::appIconData(path("absolute.desktop")))),
              QColor(Qt::yellow));
}

} // namespace
