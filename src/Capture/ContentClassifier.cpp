/*
 * Sorts clipped text and copied files into item kinds, and derives a stored colour, a language, a
 * title or a domain from them. Text is trimmed and tried as a colour, then as an address, then as
 * code; the first test to succeed decides, and what is left is plain text. A file is judged by its
 * name together with its first bytes, and images are then split by file name. Calls share only
 * constant tables, patterns and the MIME database, so they need no particular order.
 */
#include "Capture/ContentClassifier.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <array>

#include "Capture/ServiceIdentity.h"
#include "Platform/KnownTerminals.h"
#include "Util/TextUnits.h"

namespace {

const QRegularExpression& hexColorPattern()
{
    // Anchored at both ends, so only three, six or eight digits match; four, five or seven are
    // refused.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})")));
    return re;
}

const QRegularExpression& functionalColorPattern()
{
    // Unicode properties make \d and \s match beyond ASCII, as the pattern intends.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("(rgb|rgba|hsl|hsla)\\(\\s*[\\d.%\\s,/]+\\)")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Code editors; the terminals here are those of `KnownTerminals`, the paste key's list.
const QSet<QString>& codeEditors()
{
    static const QSet<QString> ids = {
        // Identities as other platforms report them.
        "com.apple.dt.Xcode", "com.microsoft.VSCode", "com.todesktop.230313mzl4w4u92", "com.apple.Terminal",
        "com.googlecode.iterm2", "dev.warp.Warp-Stable", "com.jetbrains.intellij", "com.sublimetext.4",
        "com.neovide.neovide", "org.vim.MacVim",
        // The same kinds of application by their desktop-file identities here.
        "code", "code-oss", "codium", "com.visualstudio.code", "com.vscodium.codium", "cursor",
        "jetbrains-idea", "jetbrains-idea-ce", "com.jetbrains.IntelliJ-IDEA-Community",
        "com.jetbrains.IntelliJ-IDEA-Ultimate", "sublime_text", "com.sublimetext.three", "neovide", "gvim",
        "org.vim.Vim",
    };
    return ids;
}

// Looked up as case-sensitive substrings. The trailing spaces matter: they keep "letter" from
// counting as "let ".
const std::array<const char*, 24> codeTokens = {
    "func ", "function ", "const ", "let ", "var ", "class ", "struct ", "import ", "#include", "def ",
    "public ", "private ", "return ", "=> ", "async ", "await ", "SELECT ", "<div", "</", "if (", "for (",
    "while (", "print(", "console.log",
};

const QString codeCharacters = QStringLiteral("{}()[];<>=/*_#$");

// One language and the fragments that speak for it. A single fragment proves nothing;
// `inferLanguage` wants two different ones.
struct LanguageRow {
    const char* name;
    std::vector<const char*> markers;
};

const std::vector<LanguageRow>& languageTable()
{
    static const std::vector<LanguageRow> rows = {
        {"swift", {"func ", "let ", "var ", "guard ", "@State", "import SwiftUI", "-> "}},
        {"python", {"def ", "import ", "self.", "print(", "elif "}},
        {"javascript", {"const ", "=> ", "function ", "console.log", "require(", "export "}},
        {"html", {"<div", "<span", "<!DOCTYPE", "</html>", "<body"}},
        {"css", {"{", "}", ": ", "px;", "rem;", "--"}},
        {"shell", {"#!/bin", "sudo ", "cd ", "echo ", "grep ", "| "}},
        {"sql", {"SELECT ", "FROM ", "WHERE ", "JOIN ", "INSERT INTO"}},
        {"json", {"{\"", "\": ", "null", "[]"}},
        {"rust", {"fn ", "let mut", "impl ", "pub fn", "::"}},
        {"go", {"func ", ":= ", "package ", "import ("}},
    };
    return rows;
}

bool matchesWhole(const QRegularExpression& re, const QString& text)
{
    // A match error (hostile input beyond the engine's limits) counts as no match.
    return re.match(text).hasMatch();
}

bool isDigitsOnly(const QString& hex)
{
    for (QChar c : hex) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

bool isLettersOnly(const QString& hex)
{
    for (QChar c : hex) {
        if (c.isDigit())
            return false;
    }
    return true;
}

// Counts grapheme clusters that are exactly one code character; a character carrying a combining mark is not one.
int codeCharacterCount(const QString& text, int& graphemes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    graphemes = 0;
    qsizetype start = 0;
    qsizetype end;
    while ((end = finder.toNextBoundary()) != -1) {
        ++graphemes;
        // A cluster of one UTF-16 unit can hold neither a combining mark nor a surrogate pair, so
        // that unit alone can be looked up.
        if (end - start == 1 && codeCharacters.contains(text.at(start)))
            ++count;
        start = end;
    }
    return count;
}

bool allNumeric(const QString& text)
{
    // Goes by code point, so a number outside the basic plane is judged whole and not as two
    // surrogates. Empty text passes.
    for (char32_t c : text.toUcs4()) {
        if (!QChar::isNumber(c))
            return false;
    }
    return true;
}

} // namespace

// The pattern has to run first: it leaves only hex digits and an optional "#", so below a
// character that is no digit is surely a letter. "1e90ff" mixes both and passes, while "fff" needs
// its "#".
bool ContentClassifier::isHexColor(const QString& trimmedText)
{
    if (!matchesWhole(hexColorPattern(), trimmedText))
        return false;
    if (trimmedText.startsWith(QLatin1Char('#')))
        return true;
    // Without "#", a number ("482913") or a word ("facade") is ordinary text; a colour mixes both.
    return !isDigitsOnly(trimmedText) && !isLettersOnly(trimmedText);
}

bool ContentClassifier::isFunctionalColor(const QString& trimmedText)
{
    return matchesWhole(functionalColorPattern(), trimmedText);
}

bool ContentClassifier::isCodeEditor(const QString& bundleID)
{
    // Terminals count as editors here, so longer text copied from a shell is taken for code as
    // well.
    return codeEditors().contains(bundleID) || KnownTerminals::isTerminal(bundleID);
}

ItemKind ContentClassifier::classify(const QString& text, const std::optional<QString>& sourceBundleID)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return ItemKind::text;
    if (isHexColor(t) || isFunctionalColor(t))
        return ItemKind::color;
    // Asked before the code test, because an address of 25 or more graphemes copied from an editor
    // would otherwise be stored as code.
    if (url(t))
        return ItemKind::link;
    if (looksLikeCode(t, sourceBundleID))
        return ItemKind::code;
    return ItemKind::text;
}

std::optional<QUrl> ContentClassifier::url(const QString& from)
{
    const QString t = from.trimmed();
    for (QChar c : t) {
        if (c.isSpace())
            return std::nullopt;
    }
    // At most 2047 graphemes are accepted, which also bounds what is handed to the parser.
    if (!TextUnits::hasFewerGraphemes(t, 2048))
        return std::nullopt;
    const QUrl address(t);
    if (!address.isValid())
        return std::nullopt;
    const QString scheme = address.scheme(); // QUrl lower-cases schemes
    // A bare "example.com" has no scheme and stops here, so it stays text unless the code test
    // claims it.
    if (scheme != "http" && scheme != "https" && scheme != "ftp")
        return std::nullopt;
    if (address.host().isEmpty())
        return std::nullopt;
    return address;
}

// Weighs the copy's source, known tokens, indentation and the density of code characters. For
// example, "const x = foo();" has one token and 4 code characters in 16 graphemes, a ratio of
// 0.25; with fewer than two tokens, one line and fewer than 41 graphemes, it is not code, even
// from an editor.
bool ContentClassifier::looksLikeCode(const QString& text, const std::optional<QString>& sourceBundleID)
{
    if (TextUnits::hasFewerGraphemes(text, 13))
        return false;
    // From an editor, 25 graphemes are enough without further evidence; shorter copies must still
    // pass the tests below.
    if (sourceBundleID && isCodeEditor(*sourceBundleID) && !TextUnits::hasFewerGraphemes(text, 25))
        return true;

    const QStringList lines = TextUnits::nonEmptyLines(text);
    int hits = 0;
    // Each token counts once however often it occurs, so a repeated "return " is still one hit.
    for (const char* token : codeTokens) {
        if (text.contains(QLatin1String(token)))
            ++hits;
    }
    int graphemes = 0;
    const int codeChars = codeCharacterCount(text, graphemes);
    const double ratio = graphemes > 0 ? double(codeChars) / double(graphemes) : 0.0;
    int indented = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1Char('\t')))
            ++indented;
    }
    // The weaker the other evidence, the denser the code characters must be: 2% beside two tokens,
    // 4% beside indented lines, 12% on their own.
    if (hits >= 2 && ratio > 0.02)
        return true;
    if (lines.size() >= 3 && indented >= 2 && ratio > 0.04)
        return true;
    return ratio > 0.12 && graphemes >= 41;
}

std::optional<QString> ContentClassifier::normalizedColor(const QString& text)
{
    const QString t = text.trimmed();
    // Tested by the same rule as in `classify`, so text it calls a colour also has a stored form
    // here. "#1af" becomes "#11AAFF" and "1e90ff" becomes "#1E90FF".
    if (isHexColor(t)) {
        QString digits = t.startsWith(QLatin1Char('#')) ? t.mid(1) : t;
        if (digits.size() == 3) {
            QString doubled;
            for (QChar c : digits)
                doubled += QString(2, c);
            digits = doubled;
        }
        // Eight digits keep their alpha pair: "#RRGGBBAA".
        return QLatin1Char('#') + digits.toUpper();
    }
    // Only the case changes; spacing and separators stay as copied, so two spellings of one colour
    // remain different strings.
    if (isFunctionalColor(t))
        return t.toLower();
    return std::nullopt;
}

// Counts the different markers of each row found in the text and returns the row with the most, or
// none below two. "SELECT a FROM b" hits "SELECT " and "FROM ", which gives "sql".
std::optional<QString> ContentClassifier::inferLanguage(const QString& text)
{
    std::optional<QString> best;
    int bestHits = 0;
    for (const LanguageRow& row : languageTable()) {
        int hits = 0;
        for (const char* marker : row.markers) {
            if (text.contains(QLatin1String(marker)))
                ++hits;
        }
        // Strictly more hits are needed to replace the current best, so earlier rows win ties.
        if (hits >= 2 && hits > bestHits) {
            best = QString::fromLatin1(row.name);
            bestHits = hits;
        }
    }
    return best;
}

// Goes from the most telling form to the least: repository, thread slug, last path segment,
// domain, and at last the whole address.
QString ContentClassifier::provisionalTitle(const QUrl& url)
{
    const QStringList parts = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString host = url.host();

    // Deeper pages share their repository's title: "/qt/qtbase/issues" gives "qt/qtbase".
    if (host.contains(ServiceIdentities::githubDomain()) && parts.size() >= 2)
        return parts[0] + QLatin1Char('/') + parts[1];

    if (host.contains(ServiceIdentities::redditDomain())) {
        const qsizetype comments = parts.indexOf(QStringLiteral("comments"));
        // The slug stands two places after "comments", behind the thread's id. In
        // "/r/cpp/comments/abc/my_first_post" that is index 4 of 5 parts; without a slug the bound
        // fails and the general rule below applies.
        if (comments >= 0 && comments + 2 < parts.size()) {
            QString slug = parts[comments + 2];
            slug.replace(QLatin1Char('_'), QLatin1Char(' '));
            return TextUnits::uppercasingFirst(slug);
        }
    }

    if (!parts.isEmpty()) {
        const QString& last = parts.last();
        // A segment of one or two graphemes, or a bare number such as "48213", says nothing to a
        // reader, so the domain is used instead.
        if (!TextUnits::hasFewerGraphemes(last, 3) && !allNumeric(last)) {
            QString title = last;
            title.replace(QLatin1Char('-'), QLatin1Char(' '));
            title.replace(QLatin1Char('_'), QLatin1Char(' '));
            title.remove(QStringLiteral(".html"));
            return TextUnits::uppercasingFirst(title);
        }
    }

    if (!host.isEmpty())
        return domainOf(url);
    return url.toString();
}

ItemKind ContentClassifier::classify(const QUrl& fileURL)
{
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty())
        return ItemKind::file;
    // Only a regular file is read, and only its first bytes: a pipe, a device or a socket could block
    // the capture queue (and every later copy behind it) for as long as nobody writes to it.
    if (!QFileInfo(path).isFile())
        return ItemKind::file;
    QFile file(path);
    // A file that will not open is classified with no bytes, which leaves its name as the
    // evidence.
    return classify(fileURL, true, file.open(QIODevice::ReadOnly) ? file.read(sniffedBytes) : QByteArray());
}

// Touches no file itself, so `CopiedFile::inspect` can pass in what its child process read without
// risking a wait on the mount.
ItemKind ContentClassifier::classify(const QUrl& fileURL, bool regularFile, const QByteArray& head)
{
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty() || !regularFile)
        return ItemKind::file;
    static const QMimeDatabase mimeDatabase;
    const QMimeType type = mimeDatabase.mimeTypeForFileNameAndData(path, head.left(sniffedBytes));
    // The default type means that nothing was recognised.
    if (!type.isValid() || type.isDefault())
        return ItemKind::file;
    // A desktop entry is this platform's application bundle.
    if (type.inherits(QStringLiteral("application/x-desktop")))
        return ItemKind::app;
    // The file name is consulted only once the type is known to be an image, so a text file named
    // "capture.txt" stays a file.
    if (type.name().startsWith(QLatin1String("image/")))
        return isScreenshotFile(fileURL) ? ItemKind::screenshot : ItemKind::image;
    return ItemKind::file;
}

bool ContentClassifier::isScreenshotFile(const QUrl& fileURL)
{
    // Compared in lower case and only at the start: "Screen Shot 1.png" matches,
    // "my-screenshot.png" does not.
    const QString name = QFileInfo(fileURL.path()).fileName().toLower();
    for (const char* prefix : {"screenshot", "screen shot", "cleanshot", "capture"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString ContentClassifier::domainOf(const QUrl& url)
{
    const QString host = url.host(); // already lower case
    // Only the leading label: "blog.www.example.com" is another host than "blog.example.com". A host that
    // is only "www." stays itself: a domain is never empty.
    if (host.startsWith(QLatin1String("www.")) && host.size() > 4)
        return host.mid(4);
    return host;
}
