/*
 * Runs tables of sample texts, addresses and files through the classifier's static functions and
 * compares each answer with the expected one written beside it. Most tests build a local array of
 * cases and loop over it with non-fatal checks, so one wrong row does not hide the next, and the
 * failure message prints the input. The file tests write real entries into a temporary folder and
 * pass their URLs on. The tests share no changing state, so they can run in any order or alone.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Capture/ContentClassifier.h"
#include "Platform/KnownTerminals.h"
#include "Platform/PasteKey.h"

namespace {

// Both sides of a comparison go through here, so a failure prints words rather than enum numbers.
// Two kinds given the same word would compare as equal, so each kind needs its own. A value
// outside the listed kinds comes out as "?".
const char* kindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::text: return "text";
    case ItemKind::code: return "code";
    case ItemKind::link: return "link";
    case ItemKind::image: return "image";
    case ItemKind::screenshot: return "screenshot";
    case ItemKind::file: return "file";
    case ItemKind::color: return "color";
    case ItemKind::app: return "app";
    }
    return "?";
}

// Typed, so that one name can stand for an absent source application as well as for an expected
// missing colour, host or language. No test assigns to it.
std::optional<QString> none = std::nullopt;

} // namespace

TEST(ContentClassifier, ClassifiesTexts)
{
    // The stem is 20 characters, so 2028 more make 2048, one past the longest address accepted,
    // and the row below expects plain text instead of a link.
    const QString longAddress = "https://example.com/" + QString(2048 - 20, 'a');
    // The second field is the application the text came from. "plain words in an editor" has 24
    // characters and stays text even from "code"; the full stop makes it 25 and turns it into
    // code. The same 25 characters from org.gnome.TextEditor remain text, so length counts only
    // together with a source that is a code editor or terminal.
    const struct { QString text; std::optional<QString> app; ItemKind kind; } cases[] = {
        {"  \n ", none, ItemKind::text},
        {"#abc", none, ItemKind::color},
        {"1d1d1f", none, ItemKind::color},
        {"#11223344", none, ItemKind::color},
        {"  #ABCDEF\n", none, ItemKind::color},
        {"#123", none, ItemKind::color},
        // Numbers and words spelled with a-f are text unless written with "#".
        {"482913", none, ItemKind::text},
        {"123", none, ItemKind::text},
        {"bed", none, ItemKind::text},
        {"decade", none, ItemKind::text},
        {"deadbeef", none, ItemKind::text},
        {"#bed", none, ItemKind::color},
        {"#abcd", none, ItemKind::text},
        {"RGB(1, 2, 3)", none, ItemKind::color},
        {"rgba(255, 0, 0, 0.5)", none, ItemKind::color},
        {"hsl(120 50% 50% / 0.3)", none, ItemKind::color},
        {"rgb()", none, ItemKind::text},
        {"rgb(1,2,3)x", none, ItemKind::text},
        {"https://example.com/page", none, ItemKind::link},
        {"Read https://example.com/page later", none, ItemKind::text},
        {"mailto:a@b.c", none, ItemKind::text},
        {"file:///etc/hosts", none, ItemKind::text},
        {"https://", none, ItemKind::text},
        {"example.com/page", none, ItemKind::text},
        {"ftp://h/x", none, ItemKind::link},
        {longAddress, none, ItemKind::text},
        {"Just a short quotation of prose, nothing more.", none, ItemKind::text},
        {"func main() {\n    fmt.Println(x)\n    return\n}", none, ItemKind::code},
        {"twelve chars", QString("code"), ItemKind::text},
        {"plain words in an editor", QString("code"), ItemKind::text},
        {"plain words in an editor.", QString("code"), ItemKind::code},
        {"plain words in an editor.", QString("org.gnome.Terminal"), ItemKind::code},
        {"plain words in an editor.", QString("org.gnome.TextEditor"), ItemKind::text},
        // Terminals the paste key knows, as their windows name them: once only in its list.
        {"plain words in an editor.", QString("xfce4-terminal"), ItemKind::code},
        {"plain words in an editor.", QString("konsole"), ItemKind::code},
        {"plain words in an editor.", QString("com.gexperts.Tilix"), ItemKind::code},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(kindName(ContentClassifier::classify(c.text, c.app)), kindName(c.kind))
            << c.text.left(60).toStdString() << " from " << c.app.value_or("nothing").toStdString();
    }
}

// One list of terminals: every terminal the paste key knows is a source whose longer copies are code.
TEST(ContentClassifier, TakesTheTerminalsThePasteKeyKnows)
{
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(KnownTerminals::names().isEmpty());
    for (const QString& name : KnownTerminals::names()) {
        EXPECT_TRUE(ContentClassifier::isCodeEditor(name)) << name.toStdString();
        // Only the first field of the window's description is filled, so the name alone must be
        // enough to rule out plain Ctrl+V. Which other key is chosen is left open.
        EXPECT_NE(choosePasteKey({name, {}, {}}, nullptr), PasteKey::controlV) << name.toStdString();
    }
    // Guards against a check that says yes to every name.
    EXPECT_FALSE(ContentClassifier::isCodeEditor("org.gnome.TextEditor"));
}

TEST(ContentClassifier, NormalizesColours)
{
    // Three digits are doubled, so "#abc" becomes "#AABBCC", while eight digits keep their length.
    // Hex comes out in capitals with "#" in front; the functional forms are put in lower case with
    // their spacing untouched. Without "#", digits alone or letters alone are refused, but
    // "a1b2c3d4", which mixes them, is a colour.
    const struct { QString text; std::optional<QString> expect; } cases[] = {
        {"#abc", QString("#AABBCC")},
        {"1d1d1f", QString("#1D1D1F")},
        {" #a1b2c3 ", QString("#A1B2C3")},
        {"#11223344", QString("#11223344")},
        {"a1b2c3d4", QString("#A1B2C3D4")},
        {"RGB(1, 2, 3)", QString("rgb(1, 2, 3)")},
        {"HSLA(1,2%,3%,0.5)", QString("hsla(1,2%,3%,0.5)")},
        {"482913", none},
        {"123", none},
        {"bed", none},
        {"deadbeef", none},
        {"#12", none},
        {"rgb()", none},
        {"#abc\n", QString("#AABBCC")},
        {"#abc\nx", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentClassifier::normalizedColor(c.text), c.expect) << c.text.toStdString();
}

TEST(ContentClassifier, FindsAddresses)
{
    const struct { QString text; std::optional<QString> host; } cases[] = {
        {"https://example.com/a?b=c", QString("example.com")},
        {"  HTTPS://Example.COM/x \n", QString("example.com")},
        {"ftp://files.example.org/pub", QString("files.example.org")},
        {"https://exa mple.com", none},
        {"https://example.com/a\u00a0b", none},
        {"http:///path", none},
        {"gopher://h/x", none},
        {"mailto:a@b.c", none},
        {"", none},
    };
    for (const auto& c : cases) {
        const auto address = ContentClassifier::url(c.text);
        EXPECT_EQ(address ? std::optional<QString>(address->host()) : none, c.host) << c.text.toStdString();
    }
    // 2047 graphemes are allowed, 2048 are not.
    const QString stem = "https://example.com/";
    // The stem is 20 characters, so 2027 and 2028 letters are added. It is all ASCII, so size()
    // equals the number of graphemes.
    EXPECT_TRUE(ContentClassifier::url(stem + QString(2047 - stem.size(), 'a')));
    EXPECT_FALSE(ContentClassifier::url(stem + QString(2048 - stem.size(), 'a')));
}

TEST(ContentClassifier, DetectsCodeAtTheThresholds)
{
    // Fifty graphemes with exactly one code character: ratio 0.02, not above it.
    const QString oneIn50 = "return " + QString(42, 'a') + "=";
    // Two tokens and ratio just above 0.02.
    const QString twoTokens = "return const " + QString(35, 'a') + "==";
    // Three lines, two indented; 2 code characters in 50 graphemes is 0.04 exactly.
    const QString indentedAt004 = "alpha beta\n  gamma delta epsilon\n  zeta eta (x)" + QString(3, 'a');
    // Same shape as the text above but 39 graphemes long: its two code characters give 2/39, about
    // 0.051, which is over 0.04.
    const QString indentedAbove = "alpha beta\n  gamma delta\n  zeta eta (x)";
    // Ratio 0.12 exactly at 50 graphemes (6 code characters) is not code; 7 is.
    const QString dense12 = QString(44, 'a') + "{}()[]";
    // 43 letters and 7 code characters: 7/50 is 0.14, above the 0.12 limit.
    const QString dense14 = QString(43, 'a') + "{}()[];";
    const QString denseShort = "a{}()[];"; // high ratio but under 41 graphemes and under 13
    // The last two rows differ only in the case of "select". Each has 18 graphemes and one
    // semicolon, about 0.056, so the ratio is over 0.02 both times; "return" alone is one token
    // too few, and "SELECT" supplies the second.
    const struct { QString text; bool code; } cases[] = {
        {oneIn50, false},
        {twoTokens, true},
        {indentedAt004, false},
        {indentedAbove, true},
        {dense12, false},
        {dense14, true},
        {denseShort, false},
        {"const x = 1; let y", true},
        // Tokens are case-sensitive.
        {"select a; return b", false},
        {"SELECT a; return b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentClassifier::looksLikeCode(c.text, none), c.code) << c.text.toStdString();
    // The ratios worked out above hold only while these texts are exactly 50 long. Editing one
    // without keeping its length would move it off the threshold it is meant to sit on.
    EXPECT_EQ(oneIn50.size(), 50);
    EXPECT_EQ(indentedAt004.size(), 50);
    EXPECT_EQ(dense12.size(), 50);
    EXPECT_EQ(dense14.size(), 50);
}

TEST(ContentClassifier, CountsGraphemesNotCodeUnits)
{
    // Twelve flags are 24 code units each pair but twelve user-perceived characters.
    QString flags;
    // Each pass adds one flag made of two code points, four UTF-16 units, so the string ends with
    // size() 48 but 12 graphemes.
    for (int i = 0; i < 12; ++i)
        flags += QString::fromUtf8("\U0001F1EB\U0001F1F7");
    // Counted in code units, 48 would be well past the 25 at which a copy from "code" becomes
    // code; counted in graphemes, 12 is not.
    EXPECT_FALSE(ContentClassifier::looksLikeCode(flags, QString("code")));
    // An "=" carrying a combining mark is no code character.
    const QString marked = QString(44, 'a') + QString::fromUtf8("{\u0301}\u0301(\u0301)\u0301[\u0301]\u0301;\u0301");
    // Unmarked, the seven brackets and semicolon among 51 graphemes would give about 0.137, over
    // 0.12, and count as code.
    EXPECT_FALSE(ContentClassifier::looksLikeCode(marked, none));
}

TEST(ContentClassifier, InfersLanguages)
{
    // One keyword is not enough to name a language, as "only func here" shows. The second row
    // mixes in "import (" and "package main" and must still come out as Swift.
    const struct { QString text; std::optional<QString> language; } cases[] = {
        {"func main() := package x", QString("go")},
        {"func f() -> Int { let x = 1 }\nimport (\npackage main", QString("swift")},
        {"def f(self):\n    self.x = 1", QString("python")},
        {"const f = () => 1", QString("javascript")},
        {"SELECT a FROM b WHERE c", QString("sql")},
        {"[{\"a\": null}, []]", QString("json")},
        {"{\"a\": null}", QString("css")}, // a tie goes to the earlier row
        {"fn main() { let mut x = a::b; }", QString("rust")},
        {"#!/bin/sh\necho hi | grep h", QString("shell")},
        {"only func here", none},
        {"", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentClassifier::inferLanguage(c.text), c.language) << c.text.toStdString();
}

TEST(ContentClassifier, MakesProvisionalTitles)
{
    // A GitHub address gives its first two path parts. Elsewhere the last part is percent-decoded,
    // loses its extension, has dashes and underscores turned into spaces and gets a capital first
    // letter. A last part such as "12345" or "ab" says too little, so the domain is used instead.
    const struct { const char* address; const char* title; } cases[] = {
        {"https://github.com/apple/swift", "apple/swift"},
        {"https://github.com/apple/swift/issues/12", "apple/swift"},
        {"https://www.reddit.com/r/x/comments/abc/beautiful_clipboard_ui/", "Beautiful clipboard ui"},
        {"https://www.reddit.com/r/x/comments/abc", "Abc"},
        {"https://www.example.com/posts/12345", "example.com"},
        {"https://www.example.com/a/ab", "example.com"},
        {"https://blog.example.com/my-post_name.html", "My post name"},
        {"https://example.com/caf%C3%A9-au-lait", "Café au lait"},
        {"https://blog.www.example.com/", "blog.www.example.com"},
        {"https://www.example.com", "example.com"},
        {"https://www.", "www."},
        {"https://www./", "www."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentClassifier::provisionalTitle(QUrl(c.address)), QString::fromUtf8(c.title)) << c.address;
}

TEST(ContentClassifier, TakesDomainsWithoutALeadingWwwLabel)
{
    const struct { const char* address; const char* domain; } cases[] = {
        {"https://www.example.com/x", "example.com"},
        {"https://WWW.Example.com/x", "example.com"},
        {"https://blog.www.example.com/", "blog.www.example.com"},
        {"https://wwwexample.com/", "wwwexample.com"},
        {"https://www.", "www."},
        {"https://example.com/", "example.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentClassifier::domainOf(QUrl(c.address)), QString(c.domain)) << c.address;
}

TEST(ContentClassifier, ClassifiesFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed, and so flushed, when f goes out of scope, before the classifier sees the
    // URL. EXPECT is used because ASSERT returns without a value and cannot stand in a function
    // that returns a URL.
    auto make = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    };
    // Sixteen bytes are no complete picture, so the image kinds expected below cannot depend on
    // decoding one.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    // The first four files hold the same bytes, so only the name separates a screenshot from an
    // ordinary image.
    const struct { QString name; QByteArray bytes; ItemKind kind; } cases[] = {
        {"photo.png", png, ItemKind::image},
        {"Screenshot from 2024-05-01 10-00-00.png", png, ItemKind::screenshot},
        {"Screenshot_20240501.png", png, ItemKind::screenshot},
        {"capture-1.png", png, ItemKind::screenshot},
        {"notes.txt", "hello", ItemKind::file},
        {"editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\n", ItemKind::app},
        {"report.pdf", "%PDF-1.4\n", ItemKind::file},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(kindName(ContentClassifier::classify(make(c.name, c.bytes))), kindName(c.kind))
            << c.name.toStdString();
    // A path that does not exist still gets an answer, the plain file kind.
    EXPECT_EQ(ContentClassifier::classify(QUrl::fromLocalFile(dir.filePath("missing"))), ItemKind::file);
}

// A pipe nobody writes to would block a read forever: what is no regular file is a file item, unread.
// Qt's own type lookup by file stats first and names a pipe "inode/fifo" without opening it, so only the
// classifier's own read of the first bytes can block here; the classification runs on a thread of its
// own so that a read that blocks fails this test rather than hanging it.
TEST(ContentClassifier, NeverReadsWhatIsNoRegularFile)
{
    QTemporaryDir dir;
    // The image suffix is deliberate: the name alone must not make the pipe an image.
    const QString pipe = dir.filePath("waiting.png");
    // Must succeed before going on: a path that was never created is also classified as a file, so
    // the test would pass without any pipe.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // launch::async is needed: a deferred call would not start until get(), and wait_for would
    // never report it ready.
    std::future<ItemKind> kind = std::async(std::launch::async, [&] { return ContentClassifier::classify(QUrl::fromLocalFile(pipe)); });
    const bool answered = kind.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Not ASSERT: leaving here would run the future's destructor, which waits for the blocked
    // thread and hangs the test.
    EXPECT_TRUE(answered) << "the classifier opened the pipe and waits for a writer";
    if (!answered) {
        // A writer that comes and goes ends the blocked open and read.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        ::close(writer);
    }
    // get() waits without a limit, so the writer above has to release a blocked read first.
    EXPECT_EQ(kind.get(), ItemKind::file);
    // A folder is no regular file either; "." names the temporary folder itself.
    EXPECT_EQ(ContentClassifier::classify(QUrl::fromLocalFile(dir.filePath("."))), ItemKind::file);
}
