/*
 * Translates between a list of arguments and the Exec value of a desktop entry, in two layers.
 * Encoding quotes the arguments, joins them with spaces and then applies the string escapes;
 * decoding undoes the escapes first and then splits the line, tracking whether it is inside
 * quotes. The order matters because the backslashes that quoting adds are escaped again: a$b
 * becomes "a\$b" and is written as "a\\$b".
 */
#include "Platform/DesktopExec.h"

#include <algorithm>

namespace {

bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString quoteArgument(const QString& argument)
{
    QString quoted;
    // An empty argument is quoted as well, since it would otherwise vanish between two spaces.
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved);
    for (const QChar c : argument) {
        if (c == u'%') {
            quoted += QStringLiteral("%%");
            continue;
        }
        if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            quoted += u'\\';
        quoted += c;
    }
    return needsQuotes ? u'"' + quoted + u'"' : quoted;
}

// The escapes of the string type: \s \n \t \r \\.
QString escapeString(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeString(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps both characters, so a \$ written with a single backslash still
        // reaches the quote handling in decode().
        default: out += u'\\'; out += next;
        }
    }
    return out;
}

} // namespace

QString DesktopExec::encode(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments)
        quoted << quoteArgument(argument);
    return escapeString(quoted.join(u' '));
}

QStringList DesktopExec::decode(const QString& value)
{
    const QString line = unescapeString(value);
    QStringList arguments;
    QString current;
    // Kept apart from whether `current` is empty, so that "" yields an empty argument while a run
    // of spaces yields none.
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == u'"') {
                // A closing quote does not end the argument; a"b c"d is the one argument "ab cd".
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < line.size()) {
                current += line[++i];
            } else if (c == u'%' && i + 1 < line.size() && line[i + 1] == u'%') {
                current += u'%';
                ++i;
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            inQuotes = true;
            inArgument = true;
        } else if (c == u'%' && i + 1 < line.size()) {
            // "%%" is a percent sign; any other field code stands for launch data we do not have.
            if (line[++i] == u'%') {
                current += u'%';
                // Only "%%" starts an argument here. A field code standing alone leaves nothing
                // behind, so "foo %f" decodes to just "foo".
                inArgument = true;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes)
        return {};
    if (inArgument)
        arguments << current;
    return arguments;
}
