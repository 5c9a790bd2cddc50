/*
 * Encodes pictures in memory, passes the bytes to ThumbnailMaker and decodes its answer to check
 * size, colour and encoding. The later tests alter encoded bytes by hand, to turn a picture, to
 * declare a false size or to cut the file short. An input that can't be used must come back as no
 * value, and for bytes that are no image also without a log line.
 */
#include "Enrichment/ThumbnailMaker.h"

#include "Support/ImageBytes.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

struct ThumbnailCase {
    const char* format;
    int width, height;
    int expectedWidth, expectedHeight;
    // Follows from the thumbnail that comes out and not from the input: the TIFF and WebP rows
    // expect png.
    const char* expectedExtension;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const ThumbnailCase& c, std::ostream* os)
{
    *os << c.format << " " << c.width << "x" << c.height;
}

class ThumbnailSizes : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(ThumbnailSizes, FitsWithinEightHundredPixelsAndPicksTheEncoding)
{
    const ThumbnailCase c = GetParam();
    const QByteArray input = ImageBytes::solidBytes(c.width, c.height, QColor(40, 120, 200), c.format);
    // Stops here when the test's own picture could not be written, for instance because Qt has no
    // plugin for the format, so that this isn't mistaken for a failed thumbnail.
    ASSERT_FALSE(input.isEmpty()) << c.format;

    const auto thumbnail = ThumbnailMaker::thumbnailData(input);

    ASSERT_TRUE(thumbnail.has_value());
    const QImage image = ImageBytes::decoded(*thumbnail);
    EXPECT_EQ(image.size(), QSize(c.expectedWidth, c.expectedHeight));
    EXPECT_EQ(ThumbnailMaker::fileExtension(*thumbnail), c.expectedExtension);
}

// The longer side comes down to 800 and the other keeps the proportion: 2000 by 1000 is scaled by
// 0.4 to 800 by 400, and 600 by 1200 by two thirds to 400 by 800. Only the square case has over
// half a million pixels afterwards (640,000), which is why it alone ends as jpg.
INSTANTIATE_TEST_SUITE_P(Formats, ThumbnailSizes,
    ::testing::Values(ThumbnailCase{"png", 2000, 1000, 800, 400, "png"},
                      ThumbnailCase{"jpeg", 1000, 1000, 800, 800, "jpg"},
                      ThumbnailCase{"tiff", 1600, 400, 800, 200, "png"},
                      ThumbnailCase{"webp", 600, 1200, 400, 800, "png"},
                      ThumbnailCase{"png", 300, 200, 300, 200, "png"})); // never scaled up

// Three bytes, FF D8 FF, are needed for jpg; the first two alone are not enough. Whatever else
// comes in, even nothing, is named png.
TEST(ThumbnailMaker, FileExtensionFollowsTheJpegSignature)
{
    EXPECT_EQ(ThumbnailMaker::fileExtension(QByteArray("\xFF\xD8\xFF\xE0", 4)), "jpg");
    EXPECT_EQ(ThumbnailMaker::fileExtension(QByteArray("\xFF\xD8", 2)), "png");
    EXPECT_EQ(ThumbnailMaker::fileExtension(QByteArray("\x89PNG", 4)), "png");
    EXPECT_EQ(ThumbnailMaker::fileExtension(QByteArray()), "png");
}

TEST(ThumbnailMaker, EncodesUpToHalfAMillionPixelsLosslessly)
{
    // 1000 by 500 is exactly 500,000 pixels and still png, so the limit is inclusive; one more row
    // makes 501,000 and turns to jpg.
    EXPECT_EQ(ThumbnailMaker::fileExtension(*ThumbnailMaker::encode(ImageBytes::solid(1000, 500, Qt::red))), "png");
    EXPECT_EQ(ThumbnailMaker::fileExtension(*ThumbnailMaker::encode(ImageBytes::solid(1000, 501, Qt::red))), "jpg");
    EXPECT_FALSE(ThumbnailMaker::encode(QImage()).has_value());
}

TEST(ThumbnailMaker, BytesThatAreNoImageGiveNothingAndLogNothing)
{
    LogCapture log("app.tavrix.enrich");
    const QByteArray text("just a few words of plain text");
    EXPECT_FALSE(ThumbnailMaker::thumbnailData(text).has_value());
    EXPECT_FALSE(ThumbnailMaker::averageColorHex(text).has_value());
    EXPECT_FALSE(ThumbnailMaker::pixelSize(text).has_value());
    EXPECT_FALSE(ThumbnailMaker::thumbnailData({}).has_value());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
}

TEST(ThumbnailMaker, AverageColourOfTransparentAndSolidImages)
{
    // Fully transparent pixels give black, not a missing colour.
    EXPECT_EQ(ThumbnailMaker::averageColorHex(ImageBytes::solidBytes(64, 64, Qt::transparent)), "#000000");
    EXPECT_EQ(ThumbnailMaker::averageColorHex(ImageBytes::solidBytes(64, 64, Qt::red)), "#FF0000");
    EXPECT_EQ(ThumbnailMaker::averageColorHex(ImageBytes::solidBytes(3000, 20, QColor(0x12, 0x34, 0x56))), "#123456");

    // The left half is black and the right half white, so the mean lies at 127.5.
    QImage halves = ImageBytes::solid(100, 100, Qt::black);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            halves.setPixelColor(x, y, Qt::white);
    const QString mean = *ThumbnailMaker::averageColorHex(ImageBytes::encode(halves, "png"));
    // Takes the two red digits after the "#", so "#808080" gives 128. The tolerance of 3 leaves
    // room for rounding and for averaging over a scaled copy.
    const int grey = mean.mid(1, 2).toInt(nullptr, 16);
    EXPECT_NEAR(grey, 128, 3) << mean.toStdString();
}

TEST(ThumbnailMaker, PixelSizeIsTheStoredSize)
{
    // Larger than a thumbnail may be, so a size read from a scaled picture would fail here.
    const auto size = ThumbnailMaker::pixelSize(ImageBytes::solidBytes(2000, 1000, Qt::blue, "jpeg"));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, QSizeF(2000, 1000));
}

TEST(ThumbnailMaker, OrientationIsAppliedToTheThumbnail)
{
    // A landscape picture stored with "rotate 90°" in its EXIF data shows as a portrait.
    QImage picture = ImageBytes::solid(400, 200, Qt::white);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixelColor(x, y, Qt::red); // red stripe on the left edge
    const QByteArray plain = ImageBytes::encode(picture, "jpeg");
    // APP1 "Exif" segment: a big-endian TIFF header and one IFD entry, Orientation (0x0112) = 6.
    const QByteArray exif = QByteArray::fromHex("FFE10022" "457869660000" "4D4D002A00000008" "0001"
                                                "011200030000000100060000" "00000000");
    // The segment goes directly behind the two bytes that start a JPEG, ahead of the segments the
    // encoder wrote, and the picture data stays untouched.
    const QByteArray bytes = plain.left(2) + exif + plain.mid(2);

    const QImage thumbnail = ImageBytes::decoded(*ThumbnailMaker::thumbnailData(bytes));

    // Width and height swap, and 400 is below the limit of 800, so no scaling mixes in.
    EXPECT_EQ(thumbnail.size(), QSize(200, 400));
    const QColor top = thumbnail.pixelColor(100, 10); // the left edge turned to the top
    // JPEG is lossy, so the colour is checked by bounds. Row 10 lies well inside the stripe, which
    // is 40 pixels deep after the turn; the low green tells red from white.
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.green(), 80);
    EXPECT_EQ(*ThumbnailMaker::pixelSize(bytes), QSizeF(400, 200)) << "the stored size, not oriented";
}

TEST(ThumbnailMaker, AHugeDeclaredSizeIsRefusedBeforeDecoding)
{
    // 100,000 × 100,000 RGBA pixels would take 40 GB; the header alone must be enough to refuse it.
    const QByteArray bomb = ImageBytes::pngDeclaring(100000, 100000);
    EXPECT_FALSE(ThumbnailMaker::thumbnailData(bomb).has_value());
    EXPECT_FALSE(ThumbnailMaker::averageColorHex(bomb).has_value());

    // Just under the pixel cap, yet beyond what one decode may allocate.
    const QByteArray large = ImageBytes::pngDeclaring(16000, 16000);
    // This is 256 million pixels, about 1 GB at four bytes each, so the limit on memory has to
    // stop what the limit on pixels lets through.
    EXPECT_FALSE(ThumbnailMaker::thumbnailData(large).has_value());
}

TEST(ThumbnailMaker, AJpegDeclaringAHugeSizeIsRefused)
{
    QByteArray jpeg = ImageBytes::solidBytes(16, 16, Qt::green, "jpeg");
    // Finds the marker of the baseline frame header, which stores height and width as two bytes
    // each, starting five bytes after it.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    // indexOf gives -1 when there is no such marker, and the writes below would then land on
    // unrelated bytes.
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = char(0xFF); // height 65,535
    jpeg[sof + 6] = char(0xFF);
    jpeg[sof + 7] = char(0xFF); // width 65,535
    jpeg[sof + 8] = char(0xFF);
    EXPECT_FALSE(ThumbnailMaker::thumbnailData(jpeg).has_value());
}

TEST(ThumbnailMaker, TruncatedFilesNeverCrashAndGiveAtMostABoundedPicture)
{
    // A varied pattern compresses badly, so the files stay long and the later cuts fall inside
    // picture data.
    QImage noise(500, 500, QImage::Format_RGB32);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x + y * 11) % 256));
    for (const char* format : {"png", "jpeg", "tiff"}) {
        const QByteArray whole = ImageBytes::encode(noise, format);
        // The cuts range from the first few bytes to a file that lacks just its last ten. The
        // casts give all four values one type, which the braced list needs.
        for (const qsizetype cut : {qsizetype(8), qsizetype(40), whole.size() / 3, whole.size() - 10}) {
            const QByteArray truncated = whole.left(cut);
            const auto thumbnail = ThumbnailMaker::thumbnailData(truncated);
            // Both outcomes are accepted, since a decoder may give up or return the part it could
            // read; if there is a picture, it must decode and keep to the size limit.
            if (thumbnail) {
                const QImage image = ImageBytes::decoded(*thumbnail);
                EXPECT_FALSE(image.isNull()) << format << " cut at " << cut;
                EXPECT_LE(std::max(image.width(), image.height()), 800);
            }
            // The results are ignored on purpose: these calls just have to return.
            ThumbnailMaker::averageColorHex(truncated);
            ThumbnailMaker::pixelSize(truncated);
        }
    }
}

} // namespace
