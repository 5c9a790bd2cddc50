/*
 * Runs real recognition on pictures drawn by the tests, and checks the choice of a title from
 * recognised text separately, with plain strings. Tests that need a reading skip themselves when
 * no English data is found, while title choice and rejection of undecodable bytes are checked on
 * any machine. Two tests call the recogniser from threads of their own, because the number of
 * threads it starts and its use by several at once are part of what it must keep.
 */
#include "Enrichment/TextRecognizer.h"

#include "Platform/OcrEngine.h"
#include "Support/ImageBytes.h"
#include "Support/LogCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Accepts the data file in either of two folders, or else a non-empty TESSDATA_PREFIX. The folder
// that variable names is not looked into, so with a wrong one the tests run instead of being
// skipped.
bool englishDataInstalled()
{
    for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tessdata"})
        if (QFileInfo::exists(QString::fromLatin1(folder) + "/eng.traineddata"))
            return true;
    return !qEnvironmentVariableIsEmpty("TESSDATA_PREFIX");
}

TEST(TextRecognizer, ReadsARenderedLineOfText)
{
    // GTEST_SKIP returns from the function it stands in, so this check has to be repeated in each
    // test body; inside a helper it would leave just the helper.
    if (!englishDataInstalled())
        GTEST_SKIP() << "no English recognition data installed";
    const QByteArray png = ImageBytes::encode(ImageBytes::renderedText("Quarterly revenue grew"), "png");

    const auto result = TextRecognizer::recognizeText(png);

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->text, "Quarterly revenue grew");
    // Confidence is a fraction up to 1, not a percentage.
    EXPECT_GT(result->confidence, 0.3f);
    EXPECT_LE(result->confidence, 1.0f);
}

TEST(TextRecognizer, JoinsLinesInReadingOrder)
{
    if (!englishDataInstalled())
        GTEST_SKIP() << "no English recognition data installed";
    const QImage first = ImageBytes::renderedText("Meeting notes");
    const QImage second = ImageBytes::renderedText("Budget approved");
    QImage page(std::max(first.width(), second.width()), first.height() + second.height(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the area beside the shorter line is never drawn on,
    // so without this noise could be read as text.
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, first);
    painter.drawImage(0, first.height(), second);
    // Ends painting before the image is encoded, so that the drawing is complete and nothing still
    // holds the image.
    painter.end();

    const auto result = TextRecognizer::recognizeText(ImageBytes::encode(page, "png"));

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->text, "Meeting notes\nBudget approved");
}

// Tesseract ran its layers on OpenMP teams that spin while they wait for one another: beside other busy
// programs one recognition took over a minute and its spinning took processors from captures.
TEST(TextRecognizer, ARecognitionStartsNoThreadsOfItsOwn)
{
    if (!englishDataInstalled())
        GTEST_SKIP() << "no English recognition data installed";
    // Linux keeps one folder per live thread of the process here, so the number of entries is the
    // number of threads.
    const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const QByteArray png = ImageBytes::encode(ImageBytes::renderedText("Quarterly revenue grew"), "png");
    // Once here first, so that the threads Qt's image functions keep for the process are counted before.
    ASSERT_TRUE(TextRecognizer::recognizeText(png).has_value());
    const qsizetype before = threads();
    qsizetype during = 0;
    std::optional<TextRecognizer::Result> result;
    // The count is taken in the new thread after its recognition but before it ends, so helpers
    // kept waiting for more work would show. With 5 threads before, at most 6 are allowed. The
    // join makes both captured variables ready to read.
    std::thread([&] {
        result = TextRecognizer::recognizeText(png);
        during = threads();
    }).join();

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->text, "Quarterly revenue grew");
    EXPECT_LE(during, before + 1) << "only the recognising thread itself";
}

TEST(TextRecognizer, EachWorkerThreadHasItsOwnEngine)
{
    if (!englishDataInstalled())
        GTEST_SKIP() << "no English recognition data installed";
    const QByteArray png = ImageBytes::encode(ImageBytes::renderedText("Invoice total"), "png");
    std::optional<TextRecognizer::Result> a, b;
    std::thread one([&] { a = TextRecognizer::recognizeText(png); });
    std::thread two([&] { b = TextRecognizer::recognizeText(png); });
    // Both threads are joined before the first assertion: a failed ASSERT leaves the body, and
    // destroying a thread that is still joinable ends the whole program.
    one.join();
    two.join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->text, "Invoice total");
    EXPECT_EQ(b->text, "Invoice total");
}

TEST(TextRecognizer, ABlankImageOrBytesThatAreNoImageGiveNothingWithoutALogLine)
{
    // Must exist before the calls whose log lines it is to collect.
    LogCapture log("app.tavrix.enrich");
    EXPECT_FALSE(TextRecognizer::recognizeText("not an image at all").has_value());
    EXPECT_FALSE(TextRecognizer::recognizeText(ImageBytes::pngDeclaring(100000, 100000)).has_value());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    // A white picture does decode and so reaches recognition, which needs the data; the inputs
    // above are refused without it.
    if (englishDataInstalled()) {
        EXPECT_FALSE(TextRecognizer::recognizeText(ImageBytes::solidBytes(300, 200, Qt::white)).has_value());
    }
}

TEST(TextRecognizer, EnglishIsAlwaysAmongTheLanguages)
{
    EXPECT_TRUE(OcrEngine::languages().startsWith("eng"));
}

struct TitleCase {
    const char* text;
    // No value means that no line is fit to be a title, which differs from an empty title.
    std::optional<QString> expected;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class SuggestedTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(SuggestedTitles, PrefersTheFirstLineOfTwoWords)
{
    EXPECT_EQ(TextRecognizer::suggestedTitle(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// A line of two words wins even after a usable single word; with single words alone the first
// usable one is taken. "abc" is too short and "abcd" just long enough. Carriage return and U+2028
// end a line as a line feed does.
INSTANTIATE_TEST_SUITE_P(Lines, SuggestedTitles, ::testing::Values(
    TitleCase{"Clipboard\ntwo words\n42", QString("two words")},
    TitleCase{"Clipboard\nHistory", QString("Clipboard")},
    TitleCase{"42\n  \n1234", std::nullopt},              // no letters
    TitleCase{"abc\nabcd", QString("abcd")},              // more than 3 characters
    TitleCase{"  padded title  \r\nnext", QString("padded title")},
    TitleCase{"one\u2028two words here", QString("two words here")},
    TitleCase{"Überschrift\u00A0eins\rzwei Wörter", QString("zwei Wörter")}, // no-break space does not split words
    TitleCase{"", std::nullopt}));

TEST(TextRecognizer, SuggestionsAreAtMostSixtyCharacters)
{
    // 29 + 1 + 30 characters make exactly 60. With one more the line is passed over whole, not cut
    // down to fit.
    const QString sixty = QString(29, 'a') + " " + QString(30, 'b');
    EXPECT_EQ(TextRecognizer::suggestedTitle(sixty), sixty);
    EXPECT_EQ(TextRecognizer::suggestedTitle(sixty + "b"), std::nullopt);
    // Counted in characters as people see them: 60 accented letters written with combining marks.
    const QString combining = QString("e\u0301").repeated(30) + " " + QString("e\u0301").repeated(29);
    // This text has 119 code units (60 + 1 + 58), so a limit on QString's own size would refuse
    // it.
    EXPECT_EQ(TextRecognizer::suggestedTitle(combining), combining);
}

} // namespace
